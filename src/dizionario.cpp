// Il dizionario e l'estrazione della parola segreta.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "impiccato.h"
#include "piattaforma.h"

const std::string percorso_distribuito = "./vocab_IT.diz";
std::string percorso = percorso_distribuito;
bool parole_del_giocatore = false;
bool accenti_distinti = false;
std::fstream file;

regole regole_in_vigore()
{
    if (!parole_del_giocatore) {
        return regole::classiche;
    }
    return accenti_distinti ? regole::accenti_distinti : regole::del_giocatore;
}

namespace {

constexpr std::size_t dimensione_blocco = std::size_t{1} << 16;
// Le parole si contano a colonne di 16 byte, quante ne sta in un registro vettoriale, ognuna
// con un contatore da un byte: al massimo 255 righe prima di sommarle.
constexpr std::size_t colonne = 16;
constexpr std::size_t righe_massime = 255;

// Vero per i bianchi che separano le parole: spazio, \t, \n, \v, \f e \r. Il confronto
// con segno vale per i byte da 9 a 13 e il compilatore lo fa con due istruzioni vettoriali;
// `|` al posto di `||` perche' non ci siano salti.
constexpr bool spazio(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte == ' ') | (static_cast<signed char>(byte + 0x77) < -123);
}

// Vero se in `testo` comincia una parola alla posizione p, che ha un byte prima di se':
// un bianco seguito da un non bianco, cioe' true > false, senza salti.
constexpr bool inizia(std::string_view testo, std::size_t p)
{
    return spazio(testo[p - 1]) > spazio(testo[p]);
}

// Restituisce quante parole cominciano nelle `righe` righe da 16 byte che partono da `da`.
// Senza salti e con contatori stretti, perche' il compilatore lo vettorizzi.
std::size_t conta_inizi(std::string_view testo, std::size_t da, std::size_t righe)
{
    std::array<unsigned char, colonne> conti{};
    for (std::size_t r = 0; r < righe; ++r) {
        for (std::size_t c = 0; c < colonne; ++c) {
            conti[c] += inizia(testo, da + r * colonne + c);
        }
    }
    std::size_t inizi = 0;
    for (const unsigned char conto : conti) {
        inizi += conto;
    }
    return inizi;
}

// Restituisce la posizione dove comincia la parola numero `cercata`, contando in `lette`
// le parole cominciate dalla posizione 1 in poi; se non e' nel testo, ne restituisce la fine.
std::size_t trova_inizio(std::string_view testo, std::size_t cercata, std::size_t& lette)
{
    std::size_t p = 1;
    while (testo.size() - p >= colonne) {
        const std::size_t righe = std::min(righe_massime, (testo.size() - p) / colonne);
        const std::size_t qui = conta_inizi(testo, p, righe);
        if (lette + qui >= cercata) {
            break;  // e' in queste righe
        }
        lette += qui;
        p += righe * colonne;
    }
    for (; p < testo.size(); ++p) {
        if (inizia(testo, p) && ++lette == cercata) {
            return p;
        }
    }
    return testo.size();
}

// Restituisce la posizione dove comincia l'ultima parola del testo, che ne deve avere una.
std::size_t ultimo_inizio(std::string_view testo)
{
    std::size_t p = testo.size();
    while (p > 1 && spazio(testo[p - 1])) {
        --p;
    }
    while (p > 1 && !spazio(testo[p - 1])) {
        --p;
    }
    return p;
}

// Restituisce la fine della parola che comincia in `inizio`: il primo bianco o la fine del testo.
std::size_t fine_parola(std::string_view testo, std::size_t inizio)
{
    while (inizio < testo.size() && !spazio(testo[inizio])) {
        ++inizio;
    }
    return inizio;
}

// Restituisce quanti byte non bianchi chiudono il testo, senza contare il primo byte.
std::size_t coda_non_bianca(std::string_view testo)
{
    std::size_t p = testo.size();
    while (p > 1 && !spazio(testo[p - 1])) {
        --p;
    }
    return testo.size() - p;
}

// Il testo di una lista del giocatore letto una volta sola non va oltre questo: oltre, la lista
// finisce (un file senza fine di parole lunghe non riempie la memoria).
constexpr std::size_t testo_massimo = std::size_t{1} << 28;

// Il testo di una lista del giocatore in UTF-8, qualunque cosa abbia salvato il suo editor:
// UTF-8 con o senza BOM, UTF-16 con o senza BOM (il Blocco note, PowerShell 5). Tutto quello
// che da' resta anche in `copia`, per leggere la lista una volta sola.
class lista_in_utf8 : public std::streambuf {
public:
    lista_in_utf8(std::streambuf* sorgente, std::string& copia) : sorgente_(sorgente), copia_(copia)
    {
    }

protected:
    int_type underflow() override
    {
        testo_.clear();
        while (testo_.empty() && !finita_) {
            const std::streamsize letti =
                sorgente_->sgetn(grezzi_.data(), static_cast<std::streamsize>(grezzi_.size()));
            if (letti > 0) {
                decodifica_pezzo(stato_, {grezzi_.data(), static_cast<std::size_t>(letti)}, testo_);
            } else {
                decodifica_fine(stato_, testo_);
                finita_ = true;
            }
        }
        if (testo_.empty()) {
            return traits_type::eof();
        }
        copia_.append(testo_);
        finita_ = finita_ || copia_.size() >= testo_massimo;
        setg(testo_.data(), testo_.data(), testo_.data() + testo_.size());
        return traits_type::to_int_type(testo_[0]);
    }

private:
    std::streambuf* sorgente_;
    std::string& copia_;
    decodifica stato_;
    std::array<char, dimensione_blocco> grezzi_{};
    std::string testo_;
    bool finita_ = false;
};

// Il buffer di `file`, grande come un blocco: ogni blocco e' una sola lettura dal sistema.
std::array<char, dimensione_blocco> buffer_dizionario{};

// Dice al giocatore che cosa non va nel dizionario e aspetta che abbia letto.
void segnala_dizionario(const char* problema)
{
    std::cout << "File dizionario " << percorso << problema << std::endl;
    std::cout << "Premere un tasto per continuare . . . " << std::flush;
    attendi_tasto();
    std::cout << std::endl;
}

}  // namespace

std::time_t secondi_attuali()
{
    return std::time(nullptr);
}

std::mt19937 generatore_per(std::time_t secondi)
{
    // Solo i 32 bit bassi: il seme di mt19937 e' di 32 bit su ogni piattaforma.
    return std::mt19937(static_cast<std::uint32_t>(secondi));
}

int numero_parola(std::mt19937& generatore, int quante)
{
    return static_cast<int>(generatore() % static_cast<std::uint32_t>(quante)) + 1;
}

// Ogni volta un flusso nuovo, spostato in `file`: la libc++ (quella del browser), riaperto lo
// stesso flusso dopo close(), legge un byte alla volta.
void apri_dizionario()
{
    std::fstream nuovo;
    nuovo.rdbuf()->pubsetbuf(buffer_dizionario.data(),
                             static_cast<std::streamsize>(buffer_dizionario.size()));
    nuovo.open(percorso, std::ios::in);
    file = std::move(nuovo);
}

namespace {

// Legge da `ingresso` fino alla parola numero `cercata` e la mette in `parola`, o l'ultima se
// sono meno; conta in `lette` le parole cominciate fin li'. Il cuore di leggi_parola e di
// conta_parole.
lettura scorri_parole(std::istream& ingresso, std::size_t cercata, std::string& parola,
                      std::size_t& lette)
{
    // Il primo byte e' l'ultimo del blocco precedente: all'inizio del file vale come un bianco.
    std::string memoria(1 + dimensione_blocco, ' ');
    std::string ultima;      // la parola cercata o, finche' non c'e', l'ultima vista
    bool in_parola = false;  // `ultima` continua nel blocco seguente
    lette = 0;
    std::size_t corsa = 0;  // byte non bianchi alla fine dei blocchi gia' letti
    while (true) {
        ingresso.read(&memoria[1], static_cast<std::streamsize>(dimensione_blocco));
        // Un errore non e' la fine del file: la parola tagliata li' non sarebbe nel dizionario.
        if (ingresso.bad()) {
            return lettura::illeggibile;
        }
        const auto letti = static_cast<std::size_t>(ingresso.gcount());
        if (letti == 0) {
            break;
        }
        const std::string_view testo(memoria.data(), 1 + letti);
        // Dentro un blocco non ci sta una parola troppo lunga: basta guardare quelle che
        // attraversano i confini, che siano da saltare o quella cercata.
        const std::size_t primo_bianco = fine_parola(testo, 1);
        if (corsa + primo_bianco - 1 > parola_massima) {
            return lettura::troppo_lunga;
        }
        corsa = primo_bianco == testo.size() ? corsa + letti : coda_non_bianca(testo);
        if (in_parola) {
            ultima.append(testo.substr(1, primo_bianco - 1));
            in_parola = primo_bianco == testo.size();
            if (!in_parola && lette == cercata) {
                parola = ultima;
                return lettura::trovata;
            }
        }
        if (lette < cercata) {
            const std::size_t prima = lette;
            std::size_t inizio = trova_inizio(testo, cercata, lette);
            if (inizio == testo.size() && lette > prima) {
                inizio = ultimo_inizio(testo);
            }
            if (inizio < testo.size()) {
                const std::size_t fine = fine_parola(testo, inizio);
                ultima.assign(testo.substr(inizio, fine - inizio));
                in_parola = fine == testo.size();
                if (!in_parola && lette == cercata) {
                    parola = ultima;
                    return lettura::trovata;
                }
            }
        }
        memoria[0] = memoria[letti];
    }
    if (lette == 0) {
        return lettura::nessuna_parola;
    }
    parola = ultima;
    return lettura::trovata;
}

// Estrae una parola del giocatore: il numero va da 1 al numero delle sue parole, il primo
// valore del generatore modulo quante sono, perche' tutte possano uscire. La lista si legge una
// volta sola, in memoria: cosi' anche una pipe, una FIFO o <(comando), che non si rileggono,
// danno tutte le loro parole.
lettura estrai_dal_giocatore(std::mt19937& generatore, int& num_parola, std::string& letta)
{
    std::string testo;
    std::size_t quante = 0;
    {
        lista_in_utf8 decodificata(file.rdbuf(), testo);
        std::istream lista(&decodificata);
        const lettura esito = conta_parole(lista, quante);
        if (esito != lettura::trovata) {
            return esito;
        }
    }
    num_parola = numero_parola(generatore, static_cast<int>(quante));
    std::istringstream copia(std::move(testo));
    return leggi_parola(copia, num_parola, letta);
}

}  // namespace

lettura leggi_parola(std::istream& ingresso, int num_parola, std::string& parola)
{
    const std::size_t cercata = num_parola < 1 ? 1 : static_cast<std::size_t>(num_parola);
    std::size_t lette = 0;
    return scorri_parole(ingresso, cercata, parola, lette);
}

lettura conta_parole(std::istream& ingresso, std::size_t& quante)
{
    std::string ultima;
    return scorri_parole(ingresso, parole_del_giocatore_massime, ultima, quante);
}

bool estrai_parola(std::string& parola, int& num_parola, std::time_t secondi)
{
    std::mt19937 generatore = generatore_per(secondi);
    apri_dizionario();
    if (!file.is_open()) {
        segnala_dizionario(" non presente!!!");
        return false;
    }
    std::string letta;
    lettura esito = lettura::trovata;
    if (parole_del_giocatore) {
        esito = estrai_dal_giocatore(generatore, num_parola, letta);
    } else {
        // Il dizionario distribuito: da 1 a `parole_estraibili`, com'e' sempre stato.
        num_parola = numero_parola(generatore);
        esito = leggi_parola(file, num_parola, letta);
    }
    file.close();
    switch (esito) {
    case lettura::trovata:
        // Un byte zero e' la fine della parola: uguale ai posti liberi dell'elenco delle
        // lettere, si scoprirebbe senza essere mai stato inserito.
        if (const std::size_t zero = letta.find('\0'); zero != std::string::npos) {
            letta.resize(zero);
        }
        if (letta.empty()) {
            segnala_dizionario(" contiene una parola guasta!!!");
            return false;
        }
        // Le lettere accentate scritte come lettera e segno (NFD) si ricompongono: cosi' il tasto
        // accentato le scopre.
        parola = parole_del_giocatore ? componi_accenti(letta) : letta;
        return true;
    case lettura::nessuna_parola:
        segnala_dizionario(" non contiene parole!!!");
        return false;
    case lettura::troppo_lunga:
        segnala_dizionario(" contiene una parola troppo lunga!!!");
        return false;
    case lettura::illeggibile:
        segnala_dizionario(" non presente!!!");
        return false;
    }
    return false;
}
