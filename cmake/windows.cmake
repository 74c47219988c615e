# Su Windows il gioco si distribuisce come zip: il programma, il dizionario accanto a lui
# (il programma lo cerca nella cartella di lavoro, che con un doppio clic e' la sua),
# le istruzioni, la licenza, i riconoscimenti, gli avvisi delle librerie collegate dentro il
# programma e i sorgenti, tutto uguale byte per byte a ogni costruzione dello stesso commit.
enable_language(RC)

# L'icona viene dalla stessa immagine SVG della voce del menu su Linux.
find_program(IMPICCATO_RSVG_CONVERT rsvg-convert)
find_program(IMPICCATO_ICOTOOL icotool)
if(NOT IMPICCATO_RSVG_CONVERT OR NOT IMPICCATO_ICOTOOL)
  message(FATAL_ERROR "Per l'icona servono rsvg-convert e icotool: apt-get install librsvg2-bin icoutils")
endif()
set(svg "${PROJECT_SOURCE_DIR}/data/impiccato.svg")
set(icona "${CMAKE_CURRENT_BINARY_DIR}/icona/impiccato.ico")
set(immagini)
file(MAKE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/icona")
foreach(lato 16 24 32 48 64 256)
  set(png "${CMAKE_CURRENT_BINARY_DIR}/icona/impiccato-${lato}.png")
  add_custom_command(OUTPUT "${png}"
                     COMMAND "${IMPICCATO_RSVG_CONVERT}" -w ${lato} -h ${lato} -o "${png}" "${svg}"
                     DEPENDS "${svg}" VERBATIM)
  list(APPEND immagini "${png}")
endforeach()
# La piu' grande resta PNG dentro l'icona (--raw), come fanno le icone di Windows Vista in poi.
list(POP_BACK immagini grande)
add_custom_command(OUTPUT "${icona}"
                   COMMAND "${IMPICCATO_ICOTOOL}" -c -o "${icona}" ${immagini} "--raw=${grande}"
                   DEPENDS ${immagini} "${grande}" VERBATIM)

set(IMPICCATO_ICONA "${icona}")
set(IMPICCATO_MANIFESTO "${PROJECT_SOURCE_DIR}/cmake/impiccato.manifest")
configure_file(cmake/impiccato.rc.in impiccato.rc @ONLY)
target_sources(impiccato PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/impiccato.rc")
set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/impiccato.rc" PROPERTIES
                            OBJECT_DEPENDS "${icona};${IMPICCATO_MANIFESTO}")

# Senza l'ora della costruzione nell'intestazione PE, ne' le cartelle in cui si compila.
target_link_options(impiccato PRIVATE -Wl,--no-insert-timestamp)
foreach(bersaglio impiccato impiccato_gioco)
  target_compile_options(${bersaglio} PRIVATE "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.")
endforeach()

# Per chi installa a mano in una cartella: il programma con il suo dizionario accanto.
install(TARGETS impiccato RUNTIME DESTINATION .)
install(FILES data/vocab_IT.diz DESTINATION .)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(IMPICCATO_ZIP "${CMAKE_CURRENT_BINARY_DIR}/impiccato-${PROJECT_VERSION}-win64.zip")
add_custom_target(package
  COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tools/crea_zip.py"
          "${IMPICCATO_ZIP}" "impiccato-${PROJECT_VERSION}-win64" "${PROJECT_SOURCE_DIR}"
          "$<TARGET_FILE:impiccato>=impiccato.exe"
          "${PROJECT_SOURCE_DIR}/data/vocab_IT.diz=vocab_IT.diz"
          "${PROJECT_SOURCE_DIR}/data/LEGGIMI.txt=LEGGIMI.txt=testo"
          "${PROJECT_SOURCE_DIR}/data/CREDITI.txt=CREDITI.txt=testo"
          "${PROJECT_SOURCE_DIR}/data/AVVISI_TERZE_PARTI.txt=AVVISI_TERZE_PARTI.txt=testo"
          "${PROJECT_SOURCE_DIR}/LICENSE=LICENSE.txt=testo"
  DEPENDS impiccato
  COMMENT "Zip per Windows: ${IMPICCATO_ZIP}"
  VERBATIM)
