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
# il recupero dei tasti delle tastiere dei telefoni.
foreach(modulo disciplina ingresso)
  add_test(NAME web.moduli.${modulo}
           COMMAND "${IMPICCATO_NODE}" "${PROJECT_SOURCE_DIR}/tests/web/moduli.mjs" ${modulo})
endforeach()

# Le prove della pagina, per il file unico aperto dal disco e per la pagina del sito servita da
# un sito statico di prova, in Chromium; il file unico anche in Firefox ESR.
foreach(prova partiteComeNelTerminale fineIngressoERiavvio ctrlCERicomincia
              dizionarioDelGiocatore telefono caratterePerIlTelefono pocoAlto comandiDuranteIlCaricamento
              accessibilita
              lettoreDiSchermo dimensioniEIntestazione
              disciplinaDiLinea attesaDelTasto rapportiNonSonoTasti tastiereDeiTelefoni paroleAMetaPartita licenze copiaEIncolla
              ogniAvvioDaCapo tabNonIntrappola rigaInVista iconaDentro uscitaCheAspetta
              aRiposo ogniParolaDellaLista tastiDellaTastiera)
  add_test(NAME web.pagina.${prova}
           COMMAND "${IMPICCATO_NODE}" "${PROJECT_SOURCE_DIR}/tests/web/pagina.mjs"
                   "${CMAKE_BINARY_DIR}" "${CMAKE_BINARY_DIR}/nativo" "${prova}")
  add_test(NAME web.sito.pagina.${prova}
           COMMAND "${IMPICCATO_NODE}" "${PROJECT_SOURCE_DIR}/tests/web/pagina.mjs"
                   "${CMAKE_BINARY_DIR}" "${CMAKE_BINARY_DIR}/nativo" --sito "${prova}")
  set_tests_properties(web.pagina.${prova} web.sito.pagina.${prova} PROPERTIES TIMEOUT 120)
  # In Firefox ESR le stesse prove, tranne la misura a riposo che legge i processi di Chromium.
  if(NOT prova STREQUAL "aRiposo")
    add_test(NAME web.firefox.pagina.${prova}
             COMMAND "${IMPICCATO_NODE}" "${PROJECT_SOURCE_DIR}/tests/web/pagina.mjs"
                     "${CMAKE_BINARY_DIR}" "${CMAKE_BINARY_DIR}/nativo" --firefox "${prova}")
    set_tests_properties(web.firefox.pagina.${prova} PROPERTIES TIMEOUT 120)
  endif()
endforeach()

# Il sito si gioca senza il suo servitore, in Chromium e in Firefox ESR.
foreach(motore "" --firefox)
  string(REPLACE "--" "." nome "${motore}")
  add_test(NAME web${nome}.sito.pagina.giocaSenzaServitore
           COMMAND "${IMPICCATO_NODE}" "${PROJECT_SOURCE_DIR}/tests/web/pagina.mjs"
                   "${CMAKE_BINARY_DIR}" "${CMAKE_BINARY_DIR}/nativo" --sito ${motore} giocaSenzaServitore)
  set_tests_properties(web${nome}.sito.pagina.giocaSenzaServitore PROPERTIES TIMEOUT 120)
endforeach()

# In WebKitGTK (il motore dei browser dell'iPhone), con WebKitWebDriver e il suo MiniBrowser in
# uno schermo Xvfb: le prove che WebDriver classico sa guidare, per il file unico e per il sito.
foreach(prova partiteComeNelTerminale fineIngressoERiavvio ctrlCERicomincia dizionarioDelGiocatore
              disciplinaDiLinea attesaDelTasto rapportiNonSonoTasti paroleAMetaPartita licenze
              copiaEIncolla tabNonIntrappola iconaDentro uscitaCheAspetta accessibilita
              lettoreDiSchermo dimensioniEIntestazione ogniParolaDellaLista
              tastiDellaTastiera)
  add_test(NAME web.webkit.pagina.${prova}
           COMMAND "${IMPICCATO_NODE}" "${PROJECT_SOURCE_DIR}/tests/web/pagina.mjs"
                   "${CMAKE_BINARY_DIR}" "${CMAKE_BINARY_DIR}/nativo" --webkit "${prova}")
  set_tests_properties(web.webkit.pagina.${prova} PROPERTIES TIMEOUT 120)
endforeach()
foreach(prova partiteComeNelTerminale disciplinaDiLinea attesaDelTasto dizionarioDelGiocatore
              giocaSenzaServitore)
  add_test(NAME web.webkit.sito.pagina.${prova}
           COMMAND "${IMPICCATO_NODE}" "${PROJECT_SOURCE_DIR}/tests/web/pagina.mjs"
                   "${CMAKE_BINARY_DIR}" "${CMAKE_BINARY_DIR}/nativo" --sito --webkit "${prova}")
  set_tests_properties(web.webkit.sito.pagina.${prova} PROPERTIES TIMEOUT 120)
endforeach()

# Il sito come applicazione: manifesto e icone, installazione, la prima visita che scarica ogni
# byte una volta, gioco senza rete, un sito ricostruito, due copie sullo stesso host, i sorgenti.
foreach(prova manifestoEIcone installabile primaVisita senzaRete nuovaCostruzione dueCopie sorgenti)
  add_test(NAME web.sito.${prova}
           COMMAND "${IMPICCATO_NODE}" "${PROJECT_SOURCE_DIR}/tests/web/sito.mjs"
                   "${PROJECT_SOURCE_DIR}" "${CMAKE_BINARY_DIR}" "${prova}")
  set_tests_properties(web.sito.${prova} PROPERTIES TIMEOUT 120)
endforeach()
