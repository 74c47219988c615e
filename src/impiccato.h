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
#include <string_view>
#include <vector>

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
// Vero se una lettera semplice non scopre le sue forme accentate (-a): per chi prova l'ortografia.
extern bool accenti_distinti;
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

// Come un tasto scopre i caratteri della parola.
enum class regole : std::uint8_t {
    classiche,         // il dizionario distribuito: un carattere scopre solo se stesso
    del_giocatore,     // una lettera da a a z scopre anche la maiuscola e le forme accentate;
                       // apostrofi e trattini si vedono da subito
    accenti_distinti,  // come del_giocatore, ma una lettera scopre solo la sua maiuscola
};

// Le regole delle prossime partite: quelle del giocatore per le `parole_del_giocatore`.
regole regole_in_vigore();

// Restituisce quanti byte fa la lettera che comincia in `testo[p]`: un carattere UTF-8 intero,
// o i byte validi di uno interrotto, o un byte solo che non e' UTF-8 (Latin-1).
std::size_t lunghezza_carattere(std::string_view testo, std::size_t p);

// Vero se `inizio` (i byte validi di un carattere UTF-8) aspetta ancora dei byte.
bool incompleto(std::string_view inizio);

// Vero se `byte` continua il carattere UTF-8 cominciato con `inizio` (e ancora incompleto).
bool prosegue(std::string_view inizio, char byte);

// Le lettere del testo, secondo lunghezza_carattere; un segno diacritico combinante (da U+0300
// a U+036F) fa parte della lettera che lo precede.
std::vector<std::string_view> caratteri_di(std::string_view testo);

// Il testo con le lettere accentate scritte come lettera e segno combinante (NFD, come i file di
// certi editor del Mac) ricomposte nella loro forma di un carattere, da U+00C0 a U+00FF: cosi'
// il tasto accentato della tastiera le scopre.
std::string componi_accenti(std::string_view testo);

// Vero per i segni che si vedono senza indovinarli: apostrofo (anche curvo) e trattino.
bool e_un_segno(std::string_view carattere);

// La lettera da a a z di cui il carattere e' una forma (maiuscola o accentata), o 0.
char lettera_di_base(std::string_view carattere);

// Vero se il tasto (un carattere) scopre il carattere della parola, con le regole date.
bool scopre(std::string_view tasto, std::string_view carattere, regole r);

// Quante lettere della parola vanno indovinate: tutti i caratteri, meno i segni in vista.
std::size_t lettere_da_trovare(std::string_view parola, regole r);

// Vero se i segni della parola si vedono da subito: con le regole del giocatore, in una parola
// che ha anche una lettera (una parola di soli segni si gioca indovinandoli).
bool segni_in_vista(std::string_view parola, regole r);

// La codifica di una lista del giocatore, scoperta dai primi byte.
enum class codifica : std::uint8_t { da_scoprire, utf8, utf16le, utf16be };

// Lo stato della lettura di una lista in UTF-8, UTF-8 con BOM o UTF-16 (con o senza BOM),
// fatta a pezzi.
struct decodifica {
    codifica trovata = codifica::da_scoprire;
    char32_t alto = 0;   // un surrogato alto in attesa del basso
    std::string avanzo;  // byte non ancora decodificati
};

// Aggiunge a `testo`, in UTF-8, quello che il pezzo dato completa; il BOM si salta.
void decodifica_pezzo(decodifica& stato, std::string_view pezzo, std::string& testo);

// Aggiunge a `testo` quello che resta alla fine del file (un pezzo interrotto e' U+FFFD).
void decodifica_fine(decodifica& stato, std::string& testo);

// Scrive la riga della parola con le sole posizioni indovinate, al piu' `lunghezza` lettere e
// i segni in vista, e conta in `esatte` le lettere scoperte. `lettere` sono i caratteri
// accettati (un posto libero e' un byte zero). Restituisce true se `lettera_ins` scopre almeno una
// lettera della parola, o e' un segno che con le regole del giocatore non costa niente.
bool stampa_lettere(const std::vector<std::string>& lettere, const std::string& parola,
                    std::string_view lettera_ins, int lunghezza, int& esatte,
                    regole r = regole::classiche);

// Disegna la forca per `tentativi` errori (da 0 a 8); fuori da 0..8 non scrive niente.
void disegna_omino(int tentativi);

#endif
