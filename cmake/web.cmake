# L'edizione per il browser: il gioco compilato in WebAssembly (impiccato.js e impiccato.wasm)
# e la pagina impiccato.html che lo contiene con tutto quello che le serve.
find_program(IMPICCATO_NODE NAMES node nodejs REQUIRED)
find_program(IMPICCATO_NPM npm REQUIRED)

# xterm.js e il pilota del browser per le prove vengono da npm, alle versioni fissate in
# package-lock.json.
if(NOT EXISTS "${PROJECT_SOURCE_DIR}/node_modules/@xterm/xterm/package.json")
  message(STATUS "Pacchetti npm mancanti: npm ci")
  execute_process(COMMAND "${IMPICCATO_NPM}" ci --ignore-scripts --no-audit --no-fund
                  WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" RESULT_VARIABLE esito_npm)
  if(NOT esito_npm EQUAL 0)
    message(FATAL_ERROR "npm ci non e' riuscito: serve il registro npm, una volta sola")
  endif()
endif()

# Il modulo: solo le funzioni che aspettano la pagina (la lettura di una riga e il tasto)
# sospendono il gioco, con Asyncify; nessun eval, ne' da noi ne' da emscripten.
target_compile_options(impiccato_gioco PRIVATE -msimd128)
target_compile_options(impiccato PRIVATE -msimd128)
target_link_options(impiccato PRIVATE
  -sASYNCIFY -sMODULARIZE -sEXPORT_NAME=Impiccato -sENVIRONMENT=web,node --no-entry
  -sEXPORTED_RUNTIME_METHODS=FS,ccall -sDYNAMIC_EXECUTION=0 -sINCOMING_MODULE_JS_API=[instantiateWasm,preRun,print,printErr])
# L'ottimizzatore di emscripten cerca acorn fra i moduli di node: su Debian e' in
# /usr/share/nodejs, che un node non di Debian non guarda da solo.
set(IMPICCATO_NODE_PATH "/usr/share/nodejs")
if(DEFINED ENV{NODE_PATH})
  string(APPEND IMPICCATO_NODE_PATH ":$ENV{NODE_PATH}")
endif()
set_property(TARGET impiccato PROPERTY RULE_LAUNCH_LINK
             "${CMAKE_COMMAND} -E env NODE_PATH=${IMPICCATO_NODE_PATH}")

# La pagina: un solo file, con dentro il modulo, il dizionario, xterm.js e gli avvisi.
set(xterm "${PROJECT_SOURCE_DIR}/node_modules/@xterm")
add_custom_command(
  OUTPUT impiccato.html
  COMMAND "${IMPICCATO_NODE}" "${PROJECT_SOURCE_DIR}/tools/crea_pagina.mjs"
          "${PROJECT_SOURCE_DIR}" "$<TARGET_FILE_DIR:impiccato>" impiccato.html
  DEPENDS impiccato "${PROJECT_SOURCE_DIR}/tools/crea_pagina.mjs"
          "${PROJECT_SOURCE_DIR}/web/pagina.html" "${PROJECT_SOURCE_DIR}/web/pagina.js"
          "${PROJECT_SOURCE_DIR}/web/pagina.css" "${PROJECT_SOURCE_DIR}/data/vocab_IT.diz"
          "${PROJECT_SOURCE_DIR}/data/CREDITI.txt" "${PROJECT_SOURCE_DIR}/data/AVVISI_WEB.txt"
          "${xterm}/xterm/lib/xterm.js" "${xterm}/xterm/css/xterm.css"
          "${xterm}/addon-fit/lib/addon-fit.js"
  WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
  COMMENT "La pagina impiccato.html"
  VERBATIM)
add_custom_target(pagina ALL DEPENDS impiccato.html)

if(IMPICCATO_TEST STREQUAL "OFF")
  return()
endif()
include(tests/web/prove_web.cmake)
