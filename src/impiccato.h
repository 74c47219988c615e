// Impiccato: il gioco dell'impiccato da console, in italiano.
#ifndef IMPICCATO_H
#define IMPICCATO_H

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <istream>
#include <random>
#include <span>
#include <string>

// I numeri delle parole estratte vanno da 1 a questo valore.
constexpr int parole_estraibili = 60448;
// Le parole del giocatore si contano fino a qui: un file senza fine (/dev/urandom) non ferma il
// gioco, e oltre queste non escono.
constexpr std::size_t parole_del_giocatore_massime = std::size_t{1} << 20;
// Una sequenza di byte senza bianchi piu' lunga di cosi' non e' una parola ma un file guasto.
constexpr std::size_t parola_massima = std::size_t{1} << 20;

// Il dizionario distribuito, relativo alla cartella di lavoro.
extern const std::string percorso_distribuito;
// Il dizionario delle prossime estrazioni: `percorso_distribuito` o un file del giocatore.
extern std::string percorso;
// Vero se le parole di `percorso` sono una lista del giocatore: allora l'estrazione le
// raggiunge tutte, qualunque sia il loro numero.
extern bool parole_del_giocatore;
// Aperto solo durante un'estrazione.
extern std::fstream file;

// Restituisce l'ora del calendario in secondi interi, il seme di ogni estrazione.
using orologio = std::time_t (*)();
std::time_t secondi_attuali();

// Gioca le partite su std::cin e std::cout, seminando con i secondi dati da `adesso`;
// restituisce lo stato d'uscita: 0 quando il giocatore smette o l'ingresso finisce,
// 1 senza dizionario utile, quando lo standard input non si legge piu' o quando lo standard
// output non si scrive piu'.
int gioca(orologio adesso = secondi_attuali);

// Restituisce il generatore seminato con i secondi dati: la stessa sequenza su ogni piattaforma.
std::mt19937 generatore_per(std::time_t secondi);

// Restituisce il prossimo numero di parola del generatore, da 1 a `quante`.
int numero_parola(std::mt19937& generatore, int quante = parole_estraibili);

// Apre `file` in lettura sul dizionario `percorso`, da capo e senza errori; se non si apre,
// `file.is_open()` lo dice.
void apri_dizionario();

// Estrae la parola segreta di una partita dal dizionario `percorso` in `parola`, con il
// generatore seminato con `secondi`: da 1 a `parole_estraibili` (l'ultima parola per i numeri
// oltre la fine) o, per le `parole_del_giocatore`, da 1 al loro numero. La parola finisce al
// suo primo byte zero. Restituisce
// false, dopo averlo detto al giocatore e aspettato un tasto, se il dizionario manca o non si
// legge, non ha parole, ne ha una troppo lunga o se la parola estratta comincia con uno zero.
bool estrai_parola(std::string& parola, int& num_parola, std::time_t secondi);

enum class lettura : std::uint8_t {
    trovata,
    nessuna_parola,  // solo bianchi, o niente
    troppo_lunga,    // una parola incontrata supera `parola_massima`
    illeggibile,     // una lettura non e' riuscita: quello che c'era non e' il file intero
};

// Legge da `ingresso` la parola numero `num_parola` (da 1), o l'ultima se sono meno.
// Se non la trova lascia `parola` com'era; si ferma alla prima parola oltre `parola_massima`
// e al primo errore di lettura.
lettura leggi_parola(std::istream& ingresso, int num_parola, std::string& parola);

// Conta in `quante` le parole di `ingresso`, al piu' `parole_del_giocatore_massime`, con gli
// stessi esiti di leggi_parola (trovata se ce n'e' almeno una).
lettura conta_parole(std::istream& ingresso, std::size_t& quante);

// Il programma dalla riga di comando: legge gli argomenti (senza il nome del programma),
// risponde a --help e --version o dice che cosa non va (stato 2), altrimenti sceglie il
// dizionario e gioca. Restituisce lo stato d'uscita.
int esegui_comando(std::span<const char* const> argomenti, orologio adesso = secondi_attuali);

// Scrive la riga della parola con le sole posizioni indovinate e le conta in `esatte`.
// Restituisce true se `lettera_ins` compare nella parola.
bool stampa_lettere(const std::string& lettere, const std::string& parola, char lettera_ins,
                    int lunghezza, int& esatte);

// Disegna la forca per `tentativi` errori (da 0 a 8); fuori da 0..8 non scrive niente.
void disegna_omino(int tentativi);

#endif
