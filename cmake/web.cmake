# L'edizione per il browser: il gioco compilato in WebAssembly (impiccato.js e impiccato.wasm)
# e la pagina impiccato.html che lo contiene con tutto quello che le serve.
find_program(IMPICCATO_NODE NAMES node nodejs REQUIRED)
find_program(IMPICCATO_NPM npm REQUIRED)

# xterm.js e esbuild (che mette insieme i moduli dello script della pagina) vengono da npm, alle
# versioni fissate in package-lock.json; i piloti dei browser (puppeteer-core e
# selenium-webdriver, fra le devDependencies) servono solo alle prove.
set(npm_servono @xterm/xterm esbuild)
set(npm_opzioni --omit=dev)
if(NOT IMPICCATO_TEST STREQUAL "OFF")
  list(APPEND npm_servono puppeteer-core selenium-webdriver)
  set(npm_opzioni)
endif()
set(npm_mancano FALSE)
foreach(pacchetto IN LISTS npm_servono)
  if(NOT EXISTS "${PROJECT_SOURCE_DIR}/node_modules/${pacchetto}/package.json")
    set(npm_mancano TRUE)
  endif()
endforeach()
if(npm_mancano)
  message(STATUS "Pacchetti npm mancanti: npm ci ${npm_opzioni}")
  execute_process(COMMAND "${IMPICCATO_NPM}" ci ${npm_opzioni} --ignore-scripts --no-audit --no-fund
                  WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" RESULT_VARIABLE esito_npm)
  if(NOT esito_npm EQUAL 0)
    message(FATAL_ERROR "npm ci non e' riuscito: serve il registro npm, una volta sola")
  endif()
endif()

# Il modulo: solo le funzioni che aspettano la pagina (la lettura di una riga e il tasto)
# sospendono il gioco, con Asyncify; nessun eval, ne' da noi ne' da emscripten. Al posto del
# file system di emscripten, il solo file che il gioco legge gli arriva dalla pagina
# (web/file_del_modulo.js).
target_compile_options(impiccato_gioco PRIVATE -msimd128)
target_compile_options(impiccato PRIVATE -msimd128)
target_link_options(impiccato PRIVATE
  -sASYNCIFY -sMODULARIZE -sEXPORT_NAME=Impiccato -sENVIRONMENT=web,node --no-entry
  -sEXPORTED_RUNTIME_METHODS=ccall -sDYNAMIC_EXECUTION=0 -sINCOMING_MODULE_JS_API=[instantiateWasm,print,printErr]
  -sFILESYSTEM=0 "--js-library=${PROJECT_SOURCE_DIR}/web/file_del_modulo.js"
  "-sASYNCIFY_REMOVE=@${PROJECT_SOURCE_DIR}/cmake/mai_in_attesa.json")
# Asyncify prepara alla sospensione ogni funzione che chiama attraverso un puntatore, e quasi
# tutta la libc++ lo fa: cmake/mai_in_attesa.json nomina le parti che il gioco non attraversa
# mai mentre aspetta la pagina (i caratteri larghi, le faccette che non usa, stdio e il file del
# dizionario, i costruttori, new). Il modulo scende da 294 a 194 KB; una funzione tolta per
# sbaglio guasterebbe le partite, e le prove web.dialogo, web.letture e web.pagina lo vedrebbero.
set_property(TARGET impiccato APPEND PROPERTY LINK_DEPENDS "${PROJECT_SOURCE_DIR}/web/file_del_modulo.js"
             "${PROJECT_SOURCE_DIR}/cmake/mai_in_attesa.json")
# L'ottimizzatore di emscripten cerca acorn fra i moduli di node: su Debian e' in
# /usr/share/nodejs, che un node non di Debian non guarda da solo.
set(IMPICCATO_NODE_PATH "/usr/share/nodejs")
if(DEFINED ENV{NODE_PATH})
  string(APPEND IMPICCATO_NODE_PATH ":$ENV{NODE_PATH}")
endif()
set_property(TARGET impiccato PROPERTY RULE_LAUNCH_LINK
             "${CMAKE_COMMAND} -E env NODE_PATH=${IMPICCATO_NODE_PATH}")

# I sorgenti di questa costruzione, che la pagina offre accanto al gioco compilato (GPL v3,
# sezione 6). Lo script gira a ogni costruzione (non si sa in anticipo quali file cambiano) e
# riscrive l'archivio solo quando cambia.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(archivio_sorgenti "impiccato-${PROJECT_VERSION}-sorgenti.tar.gz")
add_custom_target(sorgenti
  COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tools/crea_sorgenti.py"
          "${PROJECT_SOURCE_DIR}" "${archivio_sorgenti}"
  BYPRODUCTS "${archivio_sorgenti}"
  WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
  COMMENT "I sorgenti ${archivio_sorgenti}"
  VERBATIM)

# La pagina in un solo file, con dentro il modulo, il dizionario, xterm.js e gli avvisi, e il
# sito con la stessa pagina, il manifesto, le icone (disegnate con rsvg-convert) e il
# lavoratore del servizio.
find_program(IMPICCATO_RSVG rsvg-convert REQUIRED)
set(xterm "${PROJECT_SOURCE_DIR}/node_modules/@xterm")
# Tutti i file di web/: il modello, gli stili, i moduli dello script, il lavoratore.
file(GLOB file_della_pagina CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/web/*")
add_custom_command(
  OUTPUT impiccato.html sito/index.html
  COMMAND "${CMAKE_COMMAND}" -E env "RSVG_CONVERT=${IMPICCATO_RSVG}" "${IMPICCATO_NODE}"
          "${PROJECT_SOURCE_DIR}/tools/crea_pagina.mjs" "${PROJECT_SOURCE_DIR}"
          "$<TARGET_FILE_DIR:impiccato>" "${archivio_sorgenti}" .
  DEPENDS impiccato sorgenti "${CMAKE_CURRENT_BINARY_DIR}/${archivio_sorgenti}"
          "${PROJECT_SOURCE_DIR}/tools/crea_pagina.mjs"
          ${file_della_pagina} "${PROJECT_SOURCE_DIR}/data/vocab_IT.diz"
          "${PROJECT_SOURCE_DIR}/data/impiccato.svg"
          "${PROJECT_SOURCE_DIR}/data/CREDITI.txt" "${PROJECT_SOURCE_DIR}/data/AVVISI_WEB.txt"
          "${PROJECT_SOURCE_DIR}/LICENSE"
          "${xterm}/xterm/lib/xterm.js" "${xterm}/xterm/css/xterm.css"
          "${xterm}/addon-fit/lib/addon-fit.js"
  WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
  COMMENT "La pagina impiccato.html e il sito sito/"
  VERBATIM)
add_custom_target(pagina ALL DEPENDS impiccato.html sito/index.html)

if(IMPICCATO_TEST STREQUAL "OFF")
  return()
endif()
include(tests/web/prove_web.cmake)
