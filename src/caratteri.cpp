// I caratteri: dove finisce una lettera nei byte UTF-8, quale lettera scopre un tasto, quali
// segni si vedono senza indovinarli, e il testo di una lista del giocatore in UTF-8.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "impiccato.h"

namespace {

constexpr unsigned char byte_di(char c)
{
    return static_cast<unsigned char>(c);
}

// Quanti byte seguono il primo in un carattere UTF-8 che comincia con `primo`; 0 per un byte
// che non comincia un carattere di piu' byte (ASCII, un byte di seguito, C0, C1, F5-FF).
constexpr std::size_t seguenti(unsigned char primo)
{
    if (primo >= 0xC2 && primo <= 0xDF) {
        return 1;
    }
    if (primo >= 0xE0 && primo <= 0xEF) {
        return 2;
    }
    if (primo >= 0xF0 && primo <= 0xF4) {
        return 3;
    }
    return 0;
}

// Vero se `byte` puo' stare nella posizione `indice` (da 1) del carattere che comincia con
// `primo`: i limiti del secondo byte escludono le forme troppo lunghe, i surrogati e i
// caratteri oltre U+10FFFF.
constexpr bool al_suo_posto(unsigned char primo, std::size_t indice, unsigned char byte)
{
    unsigned char minimo = 0x80;
    unsigned char massimo = 0xBF;
    if (indice == 1) {
        if (primo == 0xE0) {
            minimo = 0xA0;
        } else if (primo == 0xED) {
            massimo = 0x9F;
        } else if (primo == 0xF0) {
            minimo = 0x90;
        } else if (primo == 0xF4) {
            massimo = 0x8F;
        }
    }
    return byte >= minimo && byte <= massimo;
}

// Il punto di codice del carattere UTF-8 intero `c`, o quello del suo primo byte se non e'
// un carattere di piu' byte.
char32_t punto_di_codice(std::string_view c)
{
    const unsigned char primo = byte_di(c[0]);
    const std::size_t altri = seguenti(primo);
    if (altri == 0 || lunghezza_carattere(c, 0) != altri + 1) {
        return primo;
    }
    constexpr std::array<unsigned char, 4> maschere = {0x7F, 0x1F, 0x0F, 0x07};
    char32_t punto = primo & maschere[altri];
    for (std::size_t i = 1; i <= altri; ++i) {
        punto = (punto << 6U) | (byte_di(c[i]) & 0x3FU);
    }
    return punto;
}

// Le lettere di base da U+00C0 a U+00FF (anche un byte solo che non e' UTF-8, letto come in
// Latin-1), minuscole e senza accento; uno spazio per i caratteri che non sono una lettera
// accentata di una lettera dell'alfabeto latino (x, ÷, ß, æ, ð, ø, þ).
constexpr std::string_view basi_latine = "aaaaaa ceeeeiiii nooooo  uuuuy  "
                                         "aaaaaa ceeeeiiii nooooo  uuuuy y";
static_assert(basi_latine.size() == 0x40);

// Per ogni lettera da U+00C0 a U+00FF il segno che la compone con la sua lettera di base: `
// grave, ' acuto, ^ circonflesso, ~ tilde, : dieresi, o anello, , cediglia.
constexpr std::string_view segni_latini = "`'^~:o ,`'^:`'^: ~`'^~:  `'^:'  "
                                          "`'^~:o ,`'^:`'^: ~`'^~:  `'^:' :";

// Il segno di `segni_latini` del segno diacritico combinante dato, o 0.
char segno_combinante(char32_t punto)
{
    switch (punto) {
    case 0x300:
        return '`';
    case 0x301:
        return '\'';
    case 0x302:
        return '^';
    case 0x303:
        return '~';
    case 0x308:
        return ':';
    case 0x30A:
        return 'o';
    case 0x327:
        return ',';
    default:
        return 0;
    }
}

// Vero se il carattere e' un segno diacritico combinante (da U+0300 a U+036F): si scrive dopo
// la sua lettera e ne fa parte.
bool combinante(std::string_view c)
{
    const char32_t punto = c.empty() ? 0 : punto_di_codice(c);
    return punto >= 0x300 && punto <= 0x36F && c.size() == 2;
}

// Scrive il punto di codice in UTF-8.
void aggiungi_utf8(std::string& testo, char32_t punto)
{
    if (punto < 0x80) {
        testo.push_back(static_cast<char>(punto));
    } else if (punto < 0x800) {
        testo.push_back(static_cast<char>(0xC0U | (punto >> 6U)));
        testo.push_back(static_cast<char>(0x80U | (punto & 0x3FU)));
    } else if (punto < 0x10000) {
        testo.push_back(static_cast<char>(0xE0U | (punto >> 12U)));
        testo.push_back(static_cast<char>(0x80U | ((punto >> 6U) & 0x3FU)));
        testo.push_back(static_cast<char>(0x80U | (punto & 0x3FU)));
    } else {
        testo.push_back(static_cast<char>(0xF0U | (punto >> 18U)));
        testo.push_back(static_cast<char>(0x80U | ((punto >> 12U) & 0x3FU)));
        testo.push_back(static_cast<char>(0x80U | ((punto >> 6U) & 0x3FU)));
        testo.push_back(static_cast<char>(0x80U | (punto & 0x3FU)));
    }
}

}  // namespace

std::size_t lunghezza_carattere(std::string_view testo, std::size_t p)
{
    const unsigned char primo = byte_di(testo[p]);
    const std::size_t altri = seguenti(primo);
    for (std::size_t i = 1; i <= altri; ++i) {
        if (p + i >= testo.size() || !al_suo_posto(primo, i, byte_di(testo[p + i]))) {
            return i;  // un carattere interrotto: i suoi byte validi fanno una lettera sola
        }
    }
    return altri + 1;
}

bool incompleto(std::string_view inizio)
{
    return inizio.size() <= seguenti(byte_di(inizio[0]));
}

bool prosegue(std::string_view inizio, char byte)
{
    return incompleto(inizio) &&
           lunghezza_carattere(std::string(inizio) + byte, 0) == inizio.size() + 1;
}

std::vector<std::string_view> caratteri_di(std::string_view testo)
{
    std::vector<std::string_view> caratteri;
    for (std::size_t p = 0; p < testo.size();) {
        std::size_t n = lunghezza_carattere(testo, p);
        // I segni combinanti fanno parte della lettera che li precede.
        while (p + n < testo.size() &&
               combinante(testo.substr(p + n, lunghezza_carattere(testo, p + n)))) {
            n += lunghezza_carattere(testo, p + n);
        }
        caratteri.push_back(testo.substr(p, n));
        p += n;
    }
    return caratteri;
}

std::string componi_accenti(std::string_view testo)
{
    std::string composto;
    composto.reserve(testo.size());
    for (const std::string_view c : caratteri_di(testo)) {
        const bool ascii = byte_di(c[0]) < 0x80;
        const char base = ascii && c.size() == 3 ? lettera_di_base(c.substr(0, 1)) : '\0';
        const char segno = base != 0 ? segno_combinante(punto_di_codice(c.substr(1))) : '\0';
        const bool maiuscola = c[0] >= 'A' && c[0] <= 'Z';
        char32_t trovato = 0;
        for (char32_t punto = maiuscola ? 0xC0 : 0xE0;
             segno != 0 && punto < (maiuscola ? 0xE0U : 0x100U); ++punto) {
            if (basi_latine[punto - 0xC0] == base && segni_latini[punto - 0xC0] == segno) {
                trovato = punto;
            }
        }
        if (trovato != 0) {
            aggiungi_utf8(composto, trovato);
        } else {
            composto.append(c);
        }
    }
    return composto;
}

bool e_un_segno(std::string_view carattere)
{
    return carattere == "'" || carattere == "-" || carattere == "\u2019" || carattere == "\u2018";
}

char lettera_di_base(std::string_view carattere)
{
    const char32_t punto = punto_di_codice(carattere);
    if (punto >= 'A' && punto <= 'Z') {
        return static_cast<char>(punto - 'A' + 'a');
    }
    if (punto >= 'a' && punto <= 'z') {
        return static_cast<char>(punto);
    }
    if (punto >= 0xC0 && punto <= 0xFF && basi_latine[punto - 0xC0] != ' ') {
        return basi_latine[punto - 0xC0];
    }
    return 0;
}

bool scopre(std::string_view tasto, std::string_view carattere, regole r)
{
    if (tasto == carattere) {
        return true;
    }
    // Solo una lettera semplice (da a a z) scopre anche le sue forme; una maiuscola o una
    // lettera accentata scoprono solo se stesse.
    if (r == regole::classiche || tasto.size() != 1 || tasto[0] < 'a' || tasto[0] > 'z') {
        return false;
    }
    if (r == regole::accenti_distinti) {
        return carattere.size() == 1 && carattere[0] == tasto[0] - 'a' + 'A';
    }
    return lettera_di_base(carattere) == tasto[0];
}

bool segni_in_vista(std::string_view parola, regole r)
{
    if (r == regole::classiche) {
        return false;
    }
    const std::vector<std::string_view> caratteri = caratteri_di(parola);
    return std::any_of(caratteri.begin(), caratteri.end(),
                       [](std::string_view c) { return !e_un_segno(c); });
}

std::size_t lettere_da_trovare(std::string_view parola, regole r)
{
    const std::vector<std::string_view> caratteri = caratteri_di(parola);
    if (!segni_in_vista(parola, r)) {
        return caratteri.size();
    }
    return static_cast<std::size_t>(std::count_if(
        caratteri.begin(), caratteri.end(), [](std::string_view c) { return !e_un_segno(c); }));
}

namespace {

// Decide la codifica dai primi byte: il BOM se c'e' (e lo salta), se no UTF-16 quando uno dei
// primi due byte e' zero e l'altro no (un testo UTF-8 non comincia con uno zero). Restituisce
// quanti byte di `inizio` sono il BOM.
std::size_t scopri_codifica(std::string_view inizio, codifica& trovata)
{
    constexpr std::string_view bom_utf8 = "\xEF\xBB\xBF";
    constexpr std::string_view bom_le = "\xFF\xFE";
    constexpr std::string_view bom_be = "\xFE\xFF";
    trovata = codifica::utf8;
    if (inizio.starts_with(bom_utf8)) {
        return bom_utf8.size();
    }
    if (inizio.starts_with(bom_le)) {
        trovata = codifica::utf16le;
        return bom_le.size();
    }
    if (inizio.starts_with(bom_be)) {
        trovata = codifica::utf16be;
        return bom_be.size();
    }
    if (inizio.size() >= 2 && (inizio[0] == '\0') != (inizio[1] == '\0')) {
        trovata = inizio[1] == '\0' ? codifica::utf16le : codifica::utf16be;
    }
    return 0;
}

// Aggiunge a `testo` l'unita' UTF-16 data, appaiando i surrogati; uno spaiato e' U+FFFD.
void aggiungi_unita(decodifica& stato, char32_t unita, std::string& testo)
{
    const bool alto = unita >= 0xD800 && unita <= 0xDBFF;
    const bool basso = unita >= 0xDC00 && unita <= 0xDFFF;
    if (stato.alto != 0 && basso) {
        aggiungi_utf8(testo, 0x10000 + ((stato.alto - 0xD800) << 10U) + (unita - 0xDC00));
        stato.alto = 0;
        return;
    }
    if (stato.alto != 0) {
        aggiungi_utf8(testo, 0xFFFD);
        stato.alto = 0;
    }
    if (alto) {
        stato.alto = unita;
    } else {
        aggiungi_utf8(testo, basso ? 0xFFFD : unita);
    }
}

}  // namespace

void decodifica_pezzo(decodifica& stato, std::string_view pezzo, std::string& testo)
{
    constexpr std::size_t per_scoprire = 3;
    stato.avanzo.append(pezzo);
    if (stato.trovata == codifica::da_scoprire) {
        if (stato.avanzo.size() < per_scoprire) {
            return;
        }
        stato.avanzo.erase(0, scopri_codifica(stato.avanzo, stato.trovata));
    }
    if (stato.trovata == codifica::utf8) {
        testo.append(stato.avanzo);
        stato.avanzo.clear();
        return;
    }
    const bool piccola = stato.trovata == codifica::utf16le;
    std::size_t p = 0;
    for (; p + 1 < stato.avanzo.size(); p += 2) {
        const char32_t primo = byte_di(stato.avanzo[p]);
        const char32_t secondo = byte_di(stato.avanzo[p + 1]);
        aggiungi_unita(stato, piccola ? primo | (secondo << 8U) : (primo << 8U) | secondo, testo);
    }
    stato.avanzo.erase(0, p);
}

void decodifica_fine(decodifica& stato, std::string& testo)
{
    if (stato.trovata == codifica::da_scoprire) {
        stato.avanzo.erase(0, scopri_codifica(stato.avanzo, stato.trovata));
        decodifica_pezzo(stato, "", testo);
    }
    // Un byte dispari o un surrogato rimasto solo alla fine del file.
    if (stato.alto != 0 || !stato.avanzo.empty()) {
        aggiungi_utf8(testo, 0xFFFD);
    }
    stato.alto = 0;
    stato.avanzo.clear();
}
