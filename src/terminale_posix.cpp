// Il terminale POSIX: l'attesa di un tasto in modo grezzo, senza eco, solo finche' il terminale
// e' del gioco (in primo piano), con i segnali che lo rimettono com'era.
//
// Durante l'attesa i segnali che il gioco gestisce restano bloccati, tranne dentro pselect:
// i gestori non interrompono mai il resto del codice, e uno solo alla volta lavora. I gestori
// rimettono soltanto il terminale com'era; il modo grezzo lo mette solo il ciclo dell'attesa,
// dopo aver guardato di chi e' il terminale, e mai dopo la fine dell'attesa.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "piattaforma.h"

namespace {

// Che cosa fa un segnale con la sua azione predefinita, per l'attesa del tasto.
enum class effetto : std::uint8_t {
    nessuno,  // non si puo' prendere, o di solito non fa niente: resta com'e'
    ferma,    // ferma il processo: prima il terminale torna com'era
    chiude,   // chiude il processo: prima il terminale torna com'era, o la shell resta senza eco
};

constexpr std::array<int, 3> segnali_che_fermano = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr std::array<int, 6> segnali_innocui = {SIGKILL, SIGSTOP, SIGCHLD,
                                                SIGCONT, SIGURG,  SIGWINCH};

effetto effetto_di(int segnale)
{
    const auto fra = [segnale](const auto& elenco) {
        return std::find(elenco.begin(), elenco.end(), segnale) != elenco.end();
    };
    if (fra(segnali_che_fermano)) {
        return effetto::ferma;
    }
    return fra(segnali_innocui) ? effetto::nessuno : effetto::chiude;
}

// Di chi e' il terminale adesso.
enum class possesso : std::uint8_t {
    del_gioco,    // il gioco e' in primo piano, o il terminale non e' quello della sua sessione
    della_shell,  // il gioco e' in sottofondo: il terminale non si tocca
    perso,        // era il terminale della sessione, e la sessione e' finita
};

termios originale{};
termios grezzo{};
// Il terminale e' nel modo grezzo messo qui: solo allora c'e' qualcosa da rimettere.
volatile std::sig_atomic_t grezzo_attivo = 0;
// All'inizio dell'attesa il terminale era quello di controllo della sessione del gioco.
volatile std::sig_atomic_t di_controllo = 0;
// Lo standard output e' lo stesso terminale, che capisce le sequenze (TERM non e' "dumb"):
// solo allora gli si chiede di segnare gli incolla, attraverso un accesso tutto suo al terminale
// che non blocca (il descrittore, -1 se non c'e'). Le sequenze si scrivono con i segnali
// bloccati: su un terminale fermo (una connessione ssh bloccata, un emulatore congelato) una
// scrittura che bloccasse terrebbe in sospeso anche SIGTERM, SIGINT e SIGHUP.
volatile std::sig_atomic_t terminale_per_gli_incolla = -1;

// Si puo' chiamare dai gestori dei segnali.
possesso di_chi_e()
{
    const pid_t primo_piano = tcgetpgrp(STDIN_FILENO);
    if (primo_piano >= 0) {
        return primo_piano == getpgrp() ? possesso::del_gioco : possesso::della_shell;
    }
    // Un terminale che non e' di controllo (il gioco in una sessione sua, con setsid) non ha
    // lavori in primo piano: e' del gioco. Quello di controllo smette di esserlo quando la
    // sessione finisce: allora non e' piu' di nessuno che il gioco conosca.
    return di_controllo != 0 ? possesso::perso : possesso::del_gioco;
}

// Mette il terminale in `modo`, ma solo se e' del gioco: in sottofondo e' della shell (e con
// SIGTTOU ignorato o bloccato tcsetattr ci riuscirebbe). Una scrittura interrotta riprende.
// Si puo' chiamare dai gestori dei segnali.
bool imposta_terminale(const termios& modo, int quando)
{
    if (di_chi_e() != possesso::del_gioco) {
        return false;
    }
    sigset_t ttou{};
    sigset_t prima{};
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &prima);  // per chi va in sottofondo proprio adesso
    int esito = 0;
    do {
        esito = tcsetattr(STDIN_FILENO, quando, &modo);
    } while (esito != 0 && errno == EINTR);
    sigprocmask(SIG_SETMASK, &prima, nullptr);
    return esito == 0;
}

// Scrive `sequenza` sul terminale, se e' anche lo standard output e capisce le sequenze. Una
// scrittura interrotta riprende; una che bloccherebbe aspetta poco, poi si lascia perdere: il
// gioco non resta mai fermo per questo. Si puo' chiamare dai gestori dei segnali.
void scrivi_al_terminale(std::string_view sequenza)
{
    const int accesso = terminale_per_gli_incolla;
    while (accesso >= 0 && !sequenza.empty()) {
        const ssize_t scritti = write(accesso, sequenza.data(), sequenza.size());
        if (scritti > 0) {
            sequenza.remove_prefix(static_cast<std::size_t>(scritti));
            continue;
        }
        pollfd uscita{accesso, POLLOUT, 0};
        if (scritti == 0 || (errno != EINTR && (errno != EAGAIN || poll(&uscita, 1, 100) <= 0))) {
            return;
        }
    }
}

// Il terminale in modo grezzo segna gli incolla (bracketed paste): un incolla lungo, anche a
// pezzi lontani, si riconosce intero e non arriva alla shell; solo i tasti restano senza segno.
constexpr std::string_view segna_gli_incolla = "\x1b[?2004h";
constexpr std::string_view non_segnare_gli_incolla = "\x1b[?2004l";

// Rimette il terminale com'era, se era grezzo e se e' del gioco; prima smette di segnare gli
// incolla. Si puo' chiamare dai gestori dei segnali (con TCSANOW, che non aspetta l'uscita).
void rimetti_il_terminale(int quando = TCSANOW)
{
    if (grezzo_attivo == 0 || di_chi_e() != possesso::del_gioco) {
        return;
    }
    scrivi_al_terminale(non_segnare_gli_incolla);
    if (imposta_terminale(originale, quando)) {
        grezzo_attivo = 0;
    }
}

// Cambia la maschera per il solo `segnale`: SIG_BLOCK o SIG_UNBLOCK. Si puo' chiamare dai
// gestori dei segnali.
void maschera_solo(int come, int segnale)
{
    sigset_t solo_questo{};
    sigemptyset(&solo_questo);
    sigaddset(&solo_questo, segnale);
    sigprocmask(come, &solo_questo, nullptr);
}

// Rimette il terminale com'era e lascia che il segnale chiuda il processo come al solito.
extern "C" void ripristina_e_muori(int segnale)
{
    rimetti_il_terminale();
    // Se non riuscissero non resterebbe altro da fare: il segnale ha gia' il suo effetto.
    static_cast<void>(std::signal(segnale, SIG_DFL));
    static_cast<void>(std::raise(segnale));
    // Sbloccato ha effetto qui, dentro il gestore: al ritorno la maschera sarebbe quella fuori
    // da pselect, che lo tiene bloccato.
    maschera_solo(SIG_UNBLOCK, segnale);
}

struct sigaction azione_ferma {};

// Le riprese (SIGCONT) arrivate finora: le conta il loro gestore, anche dentro quello di un
// arresto, dove SIGCONT resta libero di arrivare.
volatile std::sig_atomic_t riprese = 0;

// Rimette il terminale com'era e si ferma davvero (l'azione predefinita del segnale), a meno che
// una ripresa arrivi dopo l'arresto, in qualunque punto del gestore: l'ultimo segnale vince.
// L'arresto vero si manda mentre e' ancora bloccato, e resta in sospeso: un SIGCONT che arriva
// dopo lo toglie (il sistema butta gli arresti in sospeso quando nasce un SIGCONT, bloccato o
// no); uno arrivato prima, che l'arresto butterebbe, qui e' libero e il suo gestore lo conta.
// Se una ripresa c'e' stata l'arresto in sospeso si butta (ignorato, sparisce), altrimenti si
// sblocca e il processo si ferma. Alla ripresa, o se l'arresto non c'e' stato (un gruppo
// orfano, che il sistema non ferma), il segnale torna bloccato prima che torni il gestore: un
// secondo arresto aspetta il suo turno. Il modo grezzo lo rimette il ciclo dell'attesa.
extern "C" void ripristina_e_fermati(int segnale)
{
    const int errno_di_prima = errno;
    // Un SIGCONT gia' in sospeso e' arrivato dopo l'arresto (l'arresto butta quelli di prima):
    // sbloccato qui sotto, il suo gestore lo conta come tutti quelli che vengono dopo.
    const std::sig_atomic_t riprese_prima = riprese;
    maschera_solo(SIG_UNBLOCK, SIGCONT);
    rimetti_il_terminale();
    static_cast<void>(std::signal(segnale, SIG_DFL));
    static_cast<void>(kill(getpid(), segnale));  // in sospeso: il segnale e' bloccato qui
    maschera_solo(SIG_BLOCK, SIGCONT);
    if (riprese != riprese_prima) {
        static_cast<void>(std::signal(segnale, SIG_IGN));  // butta l'arresto in sospeso
    } else {
        maschera_solo(SIG_UNBLOCK, segnale);  // qui il processo si ferma
        maschera_solo(SIG_BLOCK, segnale);
    }
    sigaction(segnale, &azione_ferma, nullptr);
    errno = errno_di_prima;
}

// La ripresa dopo un arresto interrompe l'attesa, che guarda di nuovo di chi e' il terminale;
// e si conta, per il gestore degli arresti.
extern "C" void interrompi_l_attesa(int /*segnale*/)
{
    riprese = riprese + 1;
}

// Per la durata dell'attesa: i segnali che chiuderebbero o fermerebbero il processo con la
// loro azione predefinita passano dai gestori, e SIGCONT interrompe l'attesa; tutti restano
// bloccati fuori da pselect. Alla fine tutto torna com'era: prima le azioni, poi la maschera,
// cosi' un segnale arrivato nel frattempo trova l'azione di chi ha chiamato. Un segnale
// ignorato (nohup) o con un gestore di chi chiama resta com'e'.
class segnali_gestiti {
public:
    segnali_gestiti()
    {
        sigset_t chiudono{};
        sigset_t fermano{};
        sigemptyset(&chiudono);
        sigemptyset(&fermano);
        sigemptyset(&tutti_);
        // Alcuni numeri sono della libreria C: sigaction li rifiuta e non si toccano.
        for (int segnale = 1; segnale < NSIG; ++segnale) {
            if (sigaction(segnale, nullptr, &prima_[segnale]) != 0 ||
                prima_[segnale].sa_handler != SIG_DFL) {
                continue;
            }
            if (effetto_di(segnale) == effetto::chiude) {
                sigaddset(&chiudono, segnale);
            } else if (effetto_di(segnale) == effetto::ferma) {
                sigaddset(&fermano, segnale);
            } else {
                continue;
            }
            sigaddset(&tutti_, segnale);
        }
        // SIGCONT resta bloccato fuori da pselect e dal gestore di un arresto, anche se chi
        // chiama lo ignora: cosi' il gestore di un arresto vede ogni ripresa che lo supera.
        sigaddset(&tutti_, SIGCONT);
        sigaddset(&tutti_, SIGTTOU);
        sigprocmask(SIG_BLOCK, &tutti_, &maschera_di_prima_);

        struct sigaction muori {};
        muori.sa_handler = ripristina_e_muori;
        muori.sa_mask = tutti_;
        azione_ferma = {};
        azione_ferma.sa_handler = ripristina_e_fermati;
        azione_ferma.sa_mask = tutti_;
        struct sigaction riprendi {};
        riprendi.sa_handler = interrompi_l_attesa;
        riprendi.sa_mask = tutti_;
        for (int segnale = 1; segnale < NSIG; ++segnale) {
            const struct sigaction* azione = nullptr;
            if (sigismember(&chiudono, segnale) == 1) {
                azione = &muori;
            } else if (sigismember(&fermano, segnale) == 1) {
                azione = &azione_ferma;
            } else if (segnale == SIGCONT && (prima_[segnale].sa_handler == SIG_DFL ||
                                              prima_[segnale].sa_handler == SIG_IGN)) {
                // Anche se chi chiama lo ignora: la ripresa avviene lo stesso, e va contata.
                azione = &riprendi;
            }
            gestito_[segnale] = azione != nullptr && sigaction(segnale, azione, nullptr) == 0;
        }
    }
    ~segnali_gestiti()
    {
        for (int segnale = 1; segnale < NSIG; ++segnale) {
            if (gestito_[segnale]) {
                sigaction(segnale, &prima_[segnale], nullptr);
            }
        }
        sigprocmask(SIG_SETMASK, &maschera_di_prima_, nullptr);
    }
    segnali_gestiti(const segnali_gestiti&) = delete;
    segnali_gestiti& operator=(const segnali_gestiti&) = delete;
    segnali_gestiti(segnali_gestiti&&) = delete;
    segnali_gestiti& operator=(segnali_gestiti&&) = delete;

    // La maschera di chi ha chiamato: quella in cui i segnali arrivano, dentro pselect.
    const sigset_t& maschera_di_prima() const { return maschera_di_prima_; }
    bool gestisce(int segnale) const { return gestito_[segnale]; }

private:
    std::array<struct sigaction, NSIG> prima_{};
    std::array<bool, NSIG> gestito_{};
    sigset_t tutti_{};
    sigset_t maschera_di_prima_{};
};

using orologio = std::chrono::steady_clock;

// Aspetta lo standard input (o solo il tempo, se `ingresso` e' falso) con pselect, con i
// segnali della maschera di chi ha chiamato (i gestori lavorano solo qui), al piu' fino a
// `limite` se c'e'. Restituisce 1 se c'e' da leggere, 0 allo scadere, -1 se un segnale l'ha
// interrotta, -2 per un errore vero.
int aspetta_ingresso(const segnali_gestiti& gestiti, const orologio::time_point* limite,
                     bool ingresso = true)
{
    fd_set pronti;
    FD_ZERO(&pronti);
    if (ingresso) {
        FD_SET(STDIN_FILENO, &pronti);
    }
    timespec resto{};
    if (limite != nullptr) {
        const auto manca = std::max(*limite - orologio::now(), orologio::duration::zero());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(manca).count();
        resto.tv_sec = static_cast<time_t>(ns / 1000000000);
        resto.tv_nsec = static_cast<long>(ns % 1000000000);
    }
    const int esito = pselect(STDIN_FILENO + 1, &pronti, nullptr, nullptr,
                              limite != nullptr ? &resto : nullptr, &gestiti.maschera_di_prima());
    if (esito < 0) {
        return errno == EINTR ? -1 : -2;
    }
    return esito > 0 ? 1 : 0;
}

// Legge un byte dopo che pselect ha detto che c'e': 1 letto, 0 da riprovare (interrotta, o
// niente da leggere dopo tutto), -1 ingresso finito (con VMIN 0 il terminale chiuso) o guasto.
int leggi_un_byte(unsigned char& byte)
{
    const ssize_t letti = read(STDIN_FILENO, &byte, 1);
    if (letti == 1) {
        return 1;
    }
    if (letti == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
        return -1;
    }
    return 0;
}

// Dove si e' arrivati, byte dopo byte, in quello che il terminale manda per il tasto premuto.
enum class punto : std::uint8_t {
    intero,          // un tasto intero: la prima pausa da dattilografo chiude l'attesa
    esc,             // dopo ESC: una sequenza o Alt con un tasto
    csi,             // ESC [ con i suoi parametri, fino al byte finale
    ss3,             // ESC O: manca un byte
    utf8,            // un carattere di piu' byte, a meta'
    stringa,         // OSC, DCS, SOS, PM, APC: fino a BEL o a ESC barra inversa
    esc_in_stringa,  // ESC dentro una stringa: forse la sua fine
    incolla,         // un incolla segnato, fino a ESC [ 201 ~
};

// Il lettore di quello che arriva dopo il primo byte del tasto.
struct lettore_del_tasto {
    punto dove = punto::intero;
    int byte_mancanti = 0;            // di un carattere UTF-8
    std::array<char, 4> parametri{};  // di una CSI: "200" apre un incolla
    std::size_t parametri_letti = 0;  // anche oltre i 4 tenuti
    std::size_t fine_incolla = 0;     // i byte di ESC [ 201 ~ gia' visti di fila
};

constexpr std::string_view marca_fine_incolla = "\x1b[201~";

// Il punto dopo `byte` letto fuori da ogni sequenza (o dopo una finita male).
void inizia(lettore_del_tasto& l, unsigned char byte)
{
    l.dove = punto::intero;
    if (byte == 0x1b) {
        l.dove = punto::esc;
    } else if (byte >= 0xc2 && byte <= 0xf4) {
        l.dove = punto::utf8;
        l.byte_mancanti = byte >= 0xf0 ? 3 : byte >= 0xe0 ? 2 : 1;
    }
}

// Vero se i parametri della CSI appena finita sono quelli dell'inizio di un incolla.
bool apre_un_incolla(const lettore_del_tasto& l)
{
    return l.parametri_letti == 3 && std::string_view(l.parametri.data(), 3) == "200";
}

// Fa avanzare il lettore di un byte.
void avanza(lettore_del_tasto& l, unsigned char byte)
{
    switch (l.dove) {
    case punto::intero:
        inizia(l, byte);
        break;
    case punto::esc:
        if (byte == '[') {
            l.dove = punto::csi;
            l.parametri_letti = 0;
        } else if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
            l.dove = punto::stringa;
        } else if (byte == 'O') {
            l.dove = punto::ss3;
        } else {
            inizia(l, byte);  // Alt con un tasto, o un altro ESC
        }
        break;
    case punto::csi:
        if (byte >= 0x20 && byte <= 0x3f) {
            if (l.parametri_letti < l.parametri.size()) {
                l.parametri.at(l.parametri_letti) = static_cast<char>(byte);
            }
            ++l.parametri_letti;
        } else if (byte >= 0x40 && byte <= 0x7e) {
            l.dove = byte == '~' && apre_un_incolla(l) ? punto::incolla : punto::intero;
            l.fine_incolla = 0;
        } else {
            inizia(l, byte);  // una sequenza interrotta
        }
        break;
    case punto::ss3:
        l.dove = byte == 0x1b ? punto::esc : punto::intero;
        break;
    case punto::utf8:
        if (byte < 0x80 || byte > 0xbf) {
            inizia(l, byte);  // un carattere troncato: questo byte comincia il prossimo
        } else if (--l.byte_mancanti == 0) {
            l.dove = punto::intero;
        }
        break;
    case punto::stringa:
        if (byte == 0x07) {
            l.dove = punto::intero;
        } else if (byte == 0x1b) {
            l.dove = punto::esc_in_stringa;
        }
        break;
    case punto::esc_in_stringa:
        l.dove = byte == '\\'   ? punto::intero
                 : byte == 0x1b ? punto::esc_in_stringa
                                : punto::stringa;
        break;
    case punto::incolla:
        if (static_cast<char>(byte) == marca_fine_incolla[l.fine_incolla]) {
            if (++l.fine_incolla == marca_fine_incolla.size()) {
                l.dove = punto::intero;
            }
        } else {
            l.fine_incolla = byte == 0x1b ? 1 : 0;
        }
        break;
    }
}

// Quanto silenzio chiude l'attesa, dal punto in cui si e' arrivati. Dopo un tasto intero basta
// una pausa piu' breve di quella fra due tasti di chi scrive svelto: quello che scrive dopo
// resta alla shell. Una sequenza o un carattere a meta' aspettano il resto quanto un
// collegamento lento (un ESC da solo e' il tasto Esc). Un incolla segnato o una stringa del
// terminale non finiscono col silenzio, ma con la loro fine o con il limite dell'attesa: su una
// macchina carica le scritture di un incolla lungo possono arrivare a decine di ms l'una
// dall'altra.
std::optional<std::chrono::milliseconds> silenzio_che_chiude(punto dove)
{
    switch (dove) {
    case punto::intero:
        return std::chrono::milliseconds(30);
    case punto::esc:
    case punto::csi:
    case punto::ss3:
    case punto::utf8:
        return std::chrono::milliseconds(100);
    case punto::stringa:
    case punto::esc_in_stringa:
    case punto::incolla:
        break;
    }
    return std::nullopt;
}

// Come e' finito lo scarto di quello che arriva dopo il tasto.
enum class fine_dello_scarto : std::uint8_t {
    pausa,   // dopo il tasto intero una pausa: cio' che arriva adesso e' della shell
    limite,  // un flusso senza fine, o una stringa mai chiusa: anche il resto si butta
};

// Dopo il primo byte del tasto legge e butta il resto del tasto e quello che arriva con lui
// (una freccia, un carattere di piu' byte, un incolla, una stringa OSC o DCS, anche a pezzi),
// finche' una pausa lo chiude, ma al piu' per 2 s: un flusso senza fine non tiene fermo il gioco.
fine_dello_scarto scarta_il_resto_del_tasto(const segnali_gestiti& gestiti, unsigned char primo)
{
    const auto al_massimo = orologio::now() + std::chrono::seconds(2);
    lettore_del_tasto lettore;
    avanza(lettore, primo);
    std::array<unsigned char, 4096> buttati{};
    while (true) {
        const auto silenzio = silenzio_che_chiude(lettore.dove);
        const auto limite =
            silenzio ? std::min(orologio::now() + *silenzio, al_massimo) : al_massimo;
        const int pronto = aspetta_ingresso(gestiti, &limite);
        if (orologio::now() >= al_massimo) {
            return fine_dello_scarto::limite;
        }
        if (pronto == 0 || pronto == -2) {
            return fine_dello_scarto::pausa;
        }
        if (pronto == 1) {
            const ssize_t letti = read(STDIN_FILENO, buttati.data(), buttati.size());
            if (letti == 0 || (letti < 0 && errno != EINTR && errno != EAGAIN)) {
                return fine_dello_scarto::pausa;  // il terminale e' chiuso, o non si legge piu'
            }
            for (ssize_t i = 0; i < letti; ++i) {
                avanza(lettore, buttati.at(static_cast<std::size_t>(i)));
            }
        }
    }
}

// L'attesa vera: finche' il terminale e' della shell aspetta di tornare in primo piano
// (fermandosi come farebbe una lettura, con SIGTTIN); quando e' del gioco lo mette in modo
// grezzo e aspetta un tasto intero. Torna col tasto letto, o quando non c'e' piu' niente da
// aspettare (terminale perso, ingresso finito, un errore): allora non c'e' niente da buttare.
fine_dello_scarto aspetta_il_tasto(const segnali_gestiti& gestiti)
{
    bool preso = false;                       // le impostazioni di prima sono in `originale`
    bool primo = true;                        // la prima volta si scartano i tasti premuti prima
    bool ricontrolla = true;                  // dopo un segnale il modo grezzo si rimette
    auto prossimo_arresto = orologio::now();  // in sottofondo, quando fermarsi di nuovo
    while (true) {
        const possesso di_chi = di_chi_e();
        if (di_chi == possesso::perso) {
            return fine_dello_scarto::pausa;
        }
        if (di_chi == possesso::della_shell) {
            grezzo_attivo = 0;  // se mai lo era, ora il terminale e' nel modo della shell
            // Un arresto al piu' ogni 200 ms: in un gruppo orfano il sistema lo scarta, e il
            // gestore interrompe subito l'attesa; senza questo conto il ciclo girerebbe a vuoto.
            if (orologio::now() >= prossimo_arresto) {
                prossimo_arresto = orologio::now() + std::chrono::milliseconds(200);
                if (gestiti.gestisce(SIGTTIN)) {
                    kill(0, SIGTTIN);  // arriva dentro pselect: ci si ferma fino a fg
                }
            }
            // Se l'arresto non c'e' (SIGTTIN ignorato o bloccato, gruppo orfano) si riguarda ogni
            // 200 ms; dopo un segnale (la ripresa con fg) subito.
            static_cast<void>(aspetta_ingresso(gestiti, &prossimo_arresto, false));
            ricontrolla = true;
            continue;
        }
        if (!preso) {
            if (tcgetattr(STDIN_FILENO, &originale) != 0) {
                return fine_dello_scarto::pausa;
            }
            grezzo = originale;
            grezzo.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
            grezzo.c_iflag &= ~static_cast<tcflag_t>(IXON);
            grezzo.c_cc[VMIN] = 0;
            grezzo.c_cc[VTIME] = 0;
            preso = true;
        }
        if (grezzo_attivo == 0 || ricontrolla) {
            if (!imposta_terminale(grezzo, primo ? TCSAFLUSH : TCSANOW)) {
                if (di_chi_e() == possesso::del_gioco) {
                    return fine_dello_scarto::pausa;  // il terminale non accetta il modo grezzo
                }
                continue;
            }
            grezzo_attivo = 1;
            // Anche alla ripresa: la shell, intanto, puo' averlo tolto.
            scrivi_al_terminale(segna_gli_incolla);
            primo = false;
            ricontrolla = false;
        }
        const int pronto = aspetta_ingresso(gestiti, nullptr);
        if (pronto == -2) {
            return fine_dello_scarto::pausa;
        }
        if (pronto == -1) {
            ricontrolla = true;
            continue;
        }
        unsigned char tasto = 0;
        const int letto = leggi_un_byte(tasto);
        if (letto == 1) {
            return scarta_il_resto_del_tasto(gestiti, tasto);
        }
        if (letto != 0) {
            return fine_dello_scarto::pausa;
        }
    }
}

// Per la durata dell'attesa, se il terminale puo' segnare gli incolla, un accesso suo allo
// stesso terminale, non bloccante, per le sequenze (terminale_per_gli_incolla).
class accesso_per_gli_incolla {
public:
    accesso_per_gli_incolla()
    {
        std::array<char, 256> nome{};
        if (terminale_che_segna_gli_incolla() &&
            ttyname_r(STDOUT_FILENO, nome.data(), nome.size()) == 0) {
            terminale_per_gli_incolla =
                open(nome.data(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        }
    }
    ~accesso_per_gli_incolla()
    {
        const int accesso = terminale_per_gli_incolla;
        terminale_per_gli_incolla = -1;
        if (accesso >= 0) {
            close(accesso);
        }
    }
    accesso_per_gli_incolla(const accesso_per_gli_incolla&) = delete;
    accesso_per_gli_incolla& operator=(const accesso_per_gli_incolla&) = delete;
    accesso_per_gli_incolla(accesso_per_gli_incolla&&) = delete;
    accesso_per_gli_incolla& operator=(accesso_per_gli_incolla&&) = delete;

private:
    static bool terminale_che_segna_gli_incolla();
};

// Vero se lo standard output e' lo stesso terminale dello standard input e TERM dice che
// capisce le sequenze: un terminale "dumb" (quello di Emacs, per esempio) le stamperebbe.
bool accesso_per_gli_incolla::terminale_che_segna_gli_incolla()
{
    struct stat ingresso {};
    struct stat uscita {};
    const char* term = std::getenv("TERM");
    return term != nullptr && *term != '\0' && std::string_view(term) != "dumb" &&
           fstat(STDIN_FILENO, &ingresso) == 0 && fstat(STDOUT_FILENO, &uscita) == 0 &&
           S_ISCHR(uscita.st_mode) && uscita.st_rdev == ingresso.st_rdev;
}

}  // namespace

// Ctrl-C vale come tasto (ISIG spento), e cosi' Ctrl-S e Ctrl-Q (IXON spento, o il terminale li
// terrebbe per se' e Ctrl-S fermerebbe l'uscita): ogni tasto finisce l'attesa, e le
// impostazioni del terminale tornano sempre com'erano. TCSAFLUSH all'inizio scarta i tasti
// premuti prima della richiesta, che altrimenti la farebbero sparire subito. Alla fine quello
// che il giocatore scrive dopo il tasto (il prossimo comando) resta alla shell, come con less:
// si butta soltanto dopo un flusso senza fine o una stringa mai chiusa (TCSAFLUSH).
void attendi_tasto()
{
    if (isatty(STDIN_FILENO) == 0) {
        return;
    }
    di_controllo = tcgetpgrp(STDIN_FILENO) >= 0 ? 1 : 0;
    const accesso_per_gli_incolla accesso;
    const segnali_gestiti gestiti;
    const fine_dello_scarto fine = aspetta_il_tasto(gestiti);
    // Con i segnali ancora bloccati: nessun gestore puo' interrompere questo ritorno al modo di
    // prima, ne' rimettere il modo grezzo dopo. TCSADRAIN aspetta l'uscita come TCSAFLUSH, ma
    // lascia l'ingresso.
    rimetti_il_terminale(fine == fine_dello_scarto::limite ? TCSAFLUSH : TCSADRAIN);
    grezzo_attivo = 0;
}
