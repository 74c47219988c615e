# Installazione sui sistemi POSIX: il comando (un piccolo lanciatore), il programma in una
# cartella privata che dipende dall'architettura, il dizionario fra i dati, la pagina di
# manuale nella sezione 6, la voce del menu dei giochi con la sua icona, i dati per i centri
# software (AppStream) e la documentazione. Le cartelle sono relative al prefisso o assolute;
# un pacchetto Debian le mette dove Debian mette i giochi (games, libexec/impiccato,
# share/games/impiccato).
include(GNUInstallDirs)
set(IMPICCATO_INSTALL_BINDIR "${CMAKE_INSTALL_BINDIR}"
    CACHE STRING "Cartella del comando impiccato")
set(IMPICCATO_INSTALL_LIBEXECDIR "${CMAKE_INSTALL_LIBEXECDIR}/impiccato"
    CACHE STRING "Cartella del programma compilato")
set(IMPICCATO_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/impiccato"
    CACHE STRING "Cartella del dizionario")

# I percorsi assoluti, come fa GNUInstallDirs: quelli gia' assoluti restano come sono.
foreach(cartella BINDIR LIBEXECDIR DATADIR)
  cmake_path(ABSOLUTE_PATH IMPICCATO_INSTALL_${cartella} BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}"
             OUTPUT_VARIABLE IMPICCATO_INSTALL_${cartella}_FULL)
endforeach()

# Il lanciatore trova le altre due cartelle a partire da dove sta lui.
file(RELATIVE_PATH DA_COMANDO_A_PROGRAMMA "${IMPICCATO_INSTALL_BINDIR_FULL}"
     "${IMPICCATO_INSTALL_LIBEXECDIR_FULL}")
file(RELATIVE_PATH DA_COMANDO_A_DATI "${IMPICCATO_INSTALL_BINDIR_FULL}"
     "${IMPICCATO_INSTALL_DATADIR_FULL}")
configure_file(tools/impiccato.in lanciatore/impiccato @ONLY)

# La voce del menu avvia il lanciatore installato con il suo percorso, cosi' non dipende dal
# PATH (che non ha ~/.local/bin fino al prossimo accesso, ne' /usr/games per root). Per prima:
# se il percorso non si puo' dire, non si installa niente.
configure_file(cmake/voce_del_menu.cmake.in voce_del_menu.cmake @ONLY)
install(SCRIPT "${CMAKE_CURRENT_BINARY_DIR}/voce_del_menu.cmake")
install(TARGETS impiccato RUNTIME DESTINATION "${IMPICCATO_INSTALL_LIBEXECDIR}")
install(FILES data/vocab_IT.diz DESTINATION "${IMPICCATO_INSTALL_DATADIR}")
install(PROGRAMS "${CMAKE_CURRENT_BINARY_DIR}/lanciatore/impiccato"
        DESTINATION "${IMPICCATO_INSTALL_BINDIR}")
install(FILES man/impiccato.6 DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")

configure_file(data/org.example.impiccato.metainfo.xml.in menu/org.example.impiccato.metainfo.xml
               @ONLY)
install(FILES data/impiccato.svg DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/menu/org.example.impiccato.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES README.md data/FONTI.md DESTINATION "${CMAKE_INSTALL_DOCDIR}")
