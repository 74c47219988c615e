// La riga di comando: il dizionario del giocatore, l'aiuto e la versione.
#include <cstddef>
#include <iostream>
#include <span>
#include <string>
#include <string_view>

#include "impiccato.h"

namespace {

// Come e' andata la lettura degli argomenti.
enum class richiesta : unsigned char { gioco, aiuto, versione, sbagliata };

// Scrive l'aiuto di --help.
void scrivi_aiuto()
{
    std::cout << "Uso: impiccato [-a] [-d FILE]\n"
                 "Il gioco dell'impiccato: indovinare la parola segreta un carattere alla volta,\n"
                 "prima dell'ottavo errore.\n"
                 "\n"
                 "  -d, --dizionario FILE  gioca con le parole di FILE: una parola per riga (o\n"
                 "                         separate da spazi), ognuna con la stessa probabilita'\n"
                 "  -a, --accenti          con le parole di -d, una lettera non scopre le sue\n"
                 "                         forme accentate, che vanno scritte con il loro accento\n"
                 "      --help             mostra questo aiuto ed esce\n"
                 "      --version          mostra la versione ed esce\n"
                 "\n"
                 "Senza -d le parole vengono da "
              << percorso_distribuito
              << ", nella cartella da cui parte il\n"
                 "gioco (il comando installato usa il dizionario distribuito con il gioco).\n"
                 "Il manuale: man 6 impiccato\n";
}

// Dice in una riga, sullo standard error come ogni programma da riga di comando, che cosa non
// va negli argomenti e dove trovare l'aiuto; il dialogo del gioco resta sullo standard output.
void scrivi_errore(std::string_view problema, std::string_view argomento)
{
    std::cerr << "impiccato: " << problema << " \"" << argomento
              << "\" (impiccato --help elenca le opzioni)\n";
}

// Legge gli argomenti; con -d mette il file in `dizionario`, con -a accende `accenti`. Al primo
// argomento sbagliato lo dice e si ferma; --help e --version valgono appena si incontrano; dopo
// "--" niente e' un'opzione (e il gioco non prende altri argomenti).
richiesta leggi_argomenti(std::span<const char* const> argomenti, std::string& dizionario,
                          bool& accenti)
{
    constexpr std::string_view lunga = "--dizionario";
    bool opzioni = true;
    for (std::size_t i = 0; i < argomenti.size(); ++i) {
        const std::string_view a = argomenti[i];
        std::string_view file;
        if (opzioni && a == "--") {
            opzioni = false;
            continue;
        }
        if (!opzioni) {
            scrivi_errore("argomento in piu'", a);
            return richiesta::sbagliata;
        }
        if (a == "--help") {
            return richiesta::aiuto;
        }
        if (a == "--version") {
            return richiesta::versione;
        }
        if (a == "-a" || a == "--accenti") {
            accenti = true;
            continue;
        }
        if (a == "-d" || a == lunga) {
            if (i + 1 == argomenti.size()) {
                scrivi_errore("manca il file dopo", a);
                return richiesta::sbagliata;
            }
            file = argomenti[++i];
        } else if (a.starts_with("--dizionario=")) {
            file = a.substr(lunga.size() + 1);
        } else if (a.starts_with("-d")) {
            file = a.substr(2);
        } else if (a.starts_with('-') && a != "-") {
            scrivi_errore("opzione sconosciuta", a);
            return richiesta::sbagliata;
        } else {
            scrivi_errore("argomento in piu'", a);
            return richiesta::sbagliata;
        }
        if (file.empty()) {
            scrivi_errore("il nome del file e' vuoto in", a);
            return richiesta::sbagliata;
        }
        dizionario = file;
    }
    return richiesta::gioco;
}

}  // namespace

int esegui_comando(std::span<const char* const> argomenti, orologio adesso)
{
    std::string dizionario;
    bool accenti = false;
    const richiesta letta = leggi_argomenti(argomenti, dizionario, accenti);
    switch (letta) {
    case richiesta::gioco:
        break;
    case richiesta::aiuto:
        scrivi_aiuto();
        return std::cout.flush() ? 0 : 1;
    case richiesta::versione:
        std::cout << "impiccato " << IMPICCATO_VERSIONE << '\n';
        return std::cout.flush() ? 0 : 1;
    case richiesta::sbagliata:
        std::cerr.flush();
        return 2;
    }
    parole_del_giocatore = !dizionario.empty();
    accenti_distinti = accenti;
    percorso = parole_del_giocatore ? dizionario : percorso_distribuito;
    return gioca(adesso);
}
