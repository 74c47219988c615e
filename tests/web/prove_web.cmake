# Le prove dell'edizione per il browser: i dialoghi con il modulo della pagina in node, la pagina
# in Chromium. Per confrontarla con il gioco in un terminale vero serve anche il gioco per questa
# macchina, compilato qui accanto (in nativo/) con il compilatore della macchina.
include(ExternalProject)
ExternalProject_Add(nativo
  SOURCE_DIR "${PROJECT_SOURCE_DIR}"
  BINARY_DIR "${CMAKE_BINARY_DIR}/nativo"
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DIMPICCATO_TEST=OFF -DIMPICCATO_PROVE_WEB=ON
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)

# La misura delle estrazioni in WebAssembly, con le stesse opzioni del modulo della pagina e,
# come nella pagina, il dizionario in memoria (qui nel file system di emscripten).
add_executable(misura_estrazione tests/web/misura_estrazione.cpp)
target_link_libraries(misura_estrazione PRIVATE impiccato_gioco)
target_compile_options(misura_estrazione PRIVATE -msimd128)
target_link_options(misura_estrazione PRIVATE -sASYNCIFY -sENVIRONMENT=node
                    -sWASM_ASYNC_COMPILATION=0
                    "--embed-file=${PROJECT_SOURCE_DIR}/data/vocab_IT.diz@vocab_IT.diz")
set_property(TARGET misura_estrazione PROPERTY RULE_LAUNCH_LINK
             "${CMAKE_COMMAND} -E env NODE_PATH=${IMPICCATO_NODE_PATH}")

enable_testing()
set(cartella_dialoghi "${PROJECT_SOURCE_DIR}/tests/dialoghi")
file(GLOB dialoghi LIST_DIRECTORIES true CONFIGURE_DEPENDS "${cartella_dialoghi}/*")
foreach(cartella IN LISTS dialoghi)
  # La pagina non ha una riga di comando: i dialoghi con gli argomenti sono del programma nativo.
  if(IS_DIRECTORY "${cartella}" AND NOT EXISTS "${cartella}/argomenti")
    get_filename_component(nome "${cartella}" NAME)
    add_test(NAME web.dialogo.${nome}
             COMMAND "${IMPICCATO_NODE}" "${PROJECT_SOURCE_DIR}/tests/web/dialoghi.mjs"
                     "${CMAKE_BINARY_DIR}" "${cartella_dialoghi}" "${nome}")
  endif()
endforeach()

# Il dizionario letto dal modulo (web/file_del_modulo.js): la stessa parola del gioco nativo,
# allo stesso secondo, da dizionari grandi letti in molte volte.
add_test(NAME web.letture
         COMMAND "${IMPICCATO_NODE}" "${PROJECT_SOURCE_DIR}/tests/web/letture.mjs" "${CMAKE_BINARY_DIR}"
                 "${CMAKE_BINARY_DIR}/nativo" "${PROJECT_SOURCE_DIR}/data/vocab_IT.diz")

# I moduli della pagina che non hanno bisogno di un browser, in node: la disciplina di linea e
# il recupero dei tasti delle tastiere dei telefoni, la coda dell'uscita, le parole scritte con
# i prefissi.
foreach(modulo disciplina ingresso uscita prefissi)
  add_test(NAME web.moduli.${modulo}
           COMMAND "${IMPICCATO_NODE}" "${PROJECT_SOURCE_DIR}/tests/web/moduli.mjs" ${modulo})
endforeach()
# Le parole che il sito e il file unico costruiti portano sono il dizionario, byte per byte.
add_test(NAME web.parole
         COMMAND "${IMPICCATO_NODE}" "${PROJECT_SOURCE_DIR}/tests/web/moduli.mjs" parole "${CMAKE_BINARY_DIR}")

# Le prove della pagina (tests/web/pagina.mjs), dall'elenco di tests/web/prove_della_pagina.json:
# ognuna per il file unico aperto dal disco e per la pagina del sito servita da un sito statico
# di prova, in Chromium e in Firefox ESR, e in WebKitGTK (il motore dei browser dell'iPhone,
# con WebKitWebDriver e il suo MiniBrowser in uno schermo Xvfb) quelle che WebDriver classico
# sa guidare. L'elenco dice per ciascuna dove non gira e perche' (soloChromium, nonInWebKit),
# se gira solo sul sito (soloSito), se anche il sito in WebKit (sitoInWebKit) e se vuole la
# macchina per se' (daSola).
file(READ "${PROJECT_SOURCE_DIR}/tests/web/prove_della_pagina.json" elenco_della_pagina)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${PROJECT_SOURCE_DIR}/tests/web/prove_della_pagina.json")
string(JSON quante_prove LENGTH "${elenco_della_pagina}")
math(EXPR ultima_prova "${quante_prove} - 1")
foreach(indice RANGE ${ultima_prova})
  string(JSON prova MEMBER "${elenco_della_pagina}" ${indice})
  foreach(chiave soloChromium nonInWebKit soloSito sitoInWebKit daSola)
    string(JSON ${chiave} ERROR_VARIABLE assente GET "${elenco_della_pagina}" ${prova} ${chiave})
    if(assente)
      set(${chiave} "")
    endif()
  endforeach()
  # Dove gira: "nome|opzioni", con le opzioni di pagina.mjs separate da virgole.
  set(modi)
  if(NOT soloSito)
    list(APPEND modi "pagina|")
  endif()
  list(APPEND modi "sito.pagina|--sito")
  if(NOT soloChromium)
    if(soloSito)
      list(APPEND modi "firefox.sito.pagina|--sito,--firefox")
    else()
      list(APPEND modi "firefox.pagina|--firefox")
    endif()
    if(NOT nonInWebKit AND NOT soloSito)
      list(APPEND modi "webkit.pagina|--webkit")
    endif()
    if(sitoInWebKit)
      list(APPEND modi "webkit.sito.pagina|--sito,--webkit")
    endif()
  endif()
  foreach(modo IN LISTS modi)
    string(REPLACE "|" ";" pezzi "${modo}")
    list(POP_FRONT pezzi nome)
    string(REPLACE "," ";" pezzi "${pezzi}")
    add_test(NAME web.${nome}.${prova}
             COMMAND "${IMPICCATO_NODE}" "${PROJECT_SOURCE_DIR}/tests/web/pagina.mjs"
                     "${CMAKE_BINARY_DIR}" "${CMAKE_BINARY_DIR}/nativo" ${pezzi} "${prova}")
    set_tests_properties(web.${nome}.${prova} PROPERTIES TIMEOUT 120)
    if(daSola)
      set_tests_properties(web.${nome}.${prova} PROPERTIES RUN_SERIAL TRUE)
    endif()
  endforeach()
endforeach()

# Il sito come applicazione: manifesto e icone, installazione, la prima visita che scarica ogni
# byte una volta, gioco senza rete, un sito ricostruito, due copie sullo stesso host, i sorgenti.
foreach(prova manifestoEIcone installabile primaVisita senzaRete nuovaCostruzione aggiornamentoPerParti
              avanzamento conCodificaGzip dueCopie sorgenti guasti copiaGuastaNonPassa
              commentoNonEVersione)
  add_test(NAME web.sito.${prova}
           COMMAND "${IMPICCATO_NODE}" "${PROJECT_SOURCE_DIR}/tests/web/sito.mjs"
                   "${PROJECT_SOURCE_DIR}" "${CMAKE_BINARY_DIR}" "${prova}")
  set_tests_properties(web.sito.${prova} PROPERTIES TIMEOUT 120)
endforeach()
