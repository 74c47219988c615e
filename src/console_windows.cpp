// La console di Windows: un tasto senza eco, come fa PAUSE, l'attesa dello standard input, e i
// caratteri della console (UTF-16) in UTF-8 per il gioco, e ritorno.
#include <windows.h>

#include <algorithm>
#include <array>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "impiccato.h"
#include "piattaforma.h"

namespace {

// I tasti che da soli non sono un tasto premuto, come per PAUSE: i modificatori e i blocchi.
constexpr std::array<WORD, 8> solo_modificatori = {VK_SHIFT,   VK_CONTROL, VK_MENU, VK_CAPITAL,
                                                   VK_NUMLOCK, VK_SCROLL,  VK_LWIN, VK_RWIN};

bool e_un_tasto(const INPUT_RECORD& evento)
{
    if (evento.EventType != KEY_EVENT || evento.Event.KeyEvent.bKeyDown == 0) {
        return false;
    }
    const WORD tasto = evento.Event.KeyEvent.wVirtualKeyCode;
    return std::find(solo_modificatori.begin(), solo_modificatori.end(), tasto) ==
           solo_modificatori.end();
}

// Per il gestore degli eventi della console, che gira in un altro thread.
HANDLE ingresso_in_attesa = nullptr;
DWORD modo_di_prima = 0;
HANDLE ctrl_c_premuto = nullptr;

// Durante l'attesa Ctrl-C e' un tasto anche quando la console lo manda come evento (Wine lo fa
// anche con ENABLE_PROCESSED_INPUT spento): l'attesa finisce come per ogni altro tasto. Per
// Ctrl-Break, la finestra chiusa o la fine della sessione il processo finisce come al solito,
// ma prima la console torna com'era, o chi la usa dopo resterebbe senza Ctrl-C.
BOOL WINAPI gestisci_evento(DWORD evento)
{
    if (evento == CTRL_C_EVENT) {
        SetEvent(ctrl_c_premuto);
        return TRUE;
    }
    SetConsoleMode(ingresso_in_attesa, modo_di_prima);
    return FALSE;
}

// Aspetta gli eventi della console fino al primo tasto premuto (o a Ctrl-C dal gestore), o
// finche' l'attesa o la lettura falliscono.
void leggi_un_tasto(HANDLE ingresso)
{
    const std::array<HANDLE, 2> attese = {ctrl_c_premuto, ingresso};
    while (WaitForMultipleObjects(static_cast<DWORD>(attese.size()), attese.data(), FALSE,
                                  INFINITE) == WAIT_OBJECT_0 + 1) {
        INPUT_RECORD evento{};
        DWORD letti = 0;
        if (ReadConsoleInputW(ingresso, &evento, 1, &letti) == 0 || letti != 1 ||
            e_un_tasto(evento)) {
            return;
        }
    }
}

// Dopo il tasto legge e butta gli eventi che arrivano ancora, finche' la console tace per
// 100 ms, ma al piu' per 2 s; poi svuota quello che resta. Il resto di un incolla (anche a
// pezzi) non finisce in cmd.exe dopo il gioco, e un flusso senza fine non tiene fermo il gioco.
void scarta_fino_al_silenzio(HANDLE ingresso)
{
    const ULONGLONG al_massimo = GetTickCount64() + 2000;
    std::array<INPUT_RECORD, 64> buttati{};
    while (GetTickCount64() < al_massimo && WaitForSingleObject(ingresso, 100) == WAIT_OBJECT_0) {
        DWORD letti = 0;
        if (ReadConsoleInputW(ingresso, buttati.data(), static_cast<DWORD>(buttati.size()),
                              &letti) == 0) {
            break;
        }
    }
    FlushConsoleInputBuffer(ingresso);
}

}  // namespace

// Solo una console vera ha un modo: un file, una pipe o NUL (per cui _isatty direbbe di si')
// non hanno nessuno che prema un tasto. Il tasto e' un evento della tastiera, non un byte:
// cosi' una freccia e' un tasto solo, e anche "a" accentata (0xE0 nella code page 1252, che
// un byte alla volta sembrerebbe l'inizio di una freccia). I tasti premuti prima della
// richiesta si scartano, e Ctrl-C durante l'attesa e' un tasto come gli altri (evento o no).
void attendi_tasto()
{
    HANDLE ingresso = GetStdHandle(STD_INPUT_HANDLE);
    DWORD modo = 0;
    if (ingresso == nullptr || ingresso == INVALID_HANDLE_VALUE ||
        GetConsoleMode(ingresso, &modo) == 0) {
        return;
    }
    ingresso_in_attesa = ingresso;
    modo_di_prima = modo;
    ctrl_c_premuto = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (ctrl_c_premuto == nullptr) {
        return;
    }
    SetConsoleCtrlHandler(gestisci_evento, TRUE);
    SetConsoleMode(ingresso, modo & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT));
    FlushConsoleInputBuffer(ingresso);
    leggi_un_tasto(ingresso);
    scarta_fino_al_silenzio(ingresso);
    SetConsoleMode(ingresso, modo);
    SetConsoleCtrlHandler(gestisci_evento, FALSE);
    CloseHandle(ctrl_c_premuto);
    ctrl_c_premuto = nullptr;
}

// Le letture di Windows non rispondono "riprova piu' tardi"; se capitasse, una pausa breve
// evita di girare a vuoto.
void attendi_ingresso_pronto()
{
    Sleep(10);
}

namespace {

// Vero se `h` e' una console (un file, una pipe o NUL non hanno un modo).
bool e_una_console(HANDLE h)
{
    DWORD modo = 0;
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &modo) != 0;
}

// Lo standard input dalla console: le righe lette come caratteri (ReadConsoleW), non come byte
// della code page della console, e date al gioco in UTF-8. Ctrl-Z a inizio riga e' la fine,
// come per il runtime C; Invio e' un a capo.
class ingresso_dalla_console : public std::streambuf {
public:
    explicit ingresso_dalla_console(HANDLE console) : console_(console) {}

protected:
    int_type underflow() override
    {
        riga_.clear();
        while (riga_.empty()) {
            if (finito_) {
                return traits_type::eof();
            }
            std::array<wchar_t, 4096> letti{};
            DWORD quanti = 0;
            // Una coppia di surrogati divisa fra due letture si riunisce alla prossima.
            const DWORD gia = alto_ != 0 ? 1 : 0;
            letti[0] = alto_;
            if (ReadConsoleW(console_, letti.data() + gia,
                             static_cast<DWORD>(letti.size() - 1 - gia), &quanti, nullptr) == 0 ||
                (quanti == 0 && gia == 0)) {
                finito_ = true;
                continue;
            }
            std::wstring_view testo(letti.data(), gia + quanti);
            alto_ = 0;
            if (!testo.empty() && testo.back() >= 0xD800 && testo.back() <= 0xDBFF) {
                alto_ = testo.back();
                testo.remove_suffix(1);
            }
            if (testo.starts_with(L'\x1A')) {
                finito_ = true;
                continue;
            }
            riga_ = in_utf8(testo);
        }
        setg(riga_.data(), riga_.data(), riga_.data() + riga_.size());
        return traits_type::to_int_type(riga_[0]);
    }

private:
    // Il testo in UTF-8, con "\r\n" come "\n" (come il modo testo del runtime C).
    static std::string in_utf8(std::wstring_view testo)
    {
        std::string utf8;
        if (testo.empty()) {
            return utf8;
        }
        const int n = WideCharToMultiByte(CP_UTF8, 0, testo.data(), static_cast<int>(testo.size()),
                                          nullptr, 0, nullptr, nullptr);
        utf8.resize(static_cast<std::size_t>(n));
        WideCharToMultiByte(CP_UTF8, 0, testo.data(), static_cast<int>(testo.size()), utf8.data(),
                            n, nullptr, nullptr);
        std::string senza_cr;
        for (std::size_t i = 0; i < utf8.size(); ++i) {
            if (!(utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')) {
                senza_cr.push_back(utf8[i]);
            }
        }
        return senza_cr;
    }

    HANDLE console_;
    std::string riga_;
    wchar_t alto_ = 0;
    bool finito_ = false;
};

// Lo standard output sulla console: il testo UTF-8 del gioco scritto come caratteri
// (WriteConsoleW), cosi' "citta'" accentata si vede giusta in cmd.exe e in PowerShell qualunque
// sia la code page. Un byte che non e' UTF-8 (una lista salvata in ANSI) si scrive nella code
// page di Windows, come prima; un carattere diviso fra due scritture aspetta il resto.
class uscita_sulla_console : public std::streambuf {
public:
    explicit uscita_sulla_console(HANDLE console) : console_(console)
    {
        setp(testo_.data(), testo_.data() + testo_.size());
    }
    ~uscita_sulla_console() override { manda(true); }
    uscita_sulla_console(const uscita_sulla_console&) = delete;
    uscita_sulla_console& operator=(const uscita_sulla_console&) = delete;
    uscita_sulla_console(uscita_sulla_console&&) = delete;
    uscita_sulla_console& operator=(uscita_sulla_console&&) = delete;

protected:
    int_type overflow(int_type c) override
    {
        if (!manda(false)) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            sputc(traits_type::to_char_type(c));
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return manda(true) ? 0 : -1; }

private:
    // Scrive quello che c'e'; un carattere UTF-8 a meta' in fondo resta, se non e' `tutto`.
    bool manda(bool tutto)
    {
        const std::string_view scritto(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        std::wstring caratteri;
        std::size_t p = 0;
        while (p < scritto.size()) {
            const std::size_t n = lunghezza_carattere(scritto, p);
            const std::string_view c = scritto.substr(p, n);
            if (!tutto && p + n == scritto.size() && incompleto(c)) {
                break;
            }
            const bool utf8 = n > 1 || static_cast<unsigned char>(c[0]) < 0x80;
            std::array<wchar_t, 2> largo{};
            const int m = MultiByteToWideChar(utf8 ? CP_UTF8 : CP_ACP, 0, c.data(),
                                              static_cast<int>(n), largo.data(), 2);
            caratteri.append(largo.data(), static_cast<std::size_t>(std::max(m, 0)));
            p += n;
        }
        const std::string resto(scritto.substr(p));
        setp(testo_.data(), testo_.data() + testo_.size());
        for (const char c : resto) {
            sputc(c);
        }
        DWORD scritti = 0;
        return caratteri.empty() ||
               WriteConsoleW(console_, caratteri.data(), static_cast<DWORD>(caratteri.size()),
                             &scritti, nullptr) != 0;
    }

    HANDLE console_;
    std::array<char, 4096> testo_{};
};

std::streambuf* ingresso_di_prima = nullptr;
std::streambuf* uscita_di_prima = nullptr;

}  // namespace

// Una console vera legge e scrive caratteri; un file, una pipe o NUL restano byte, com'erano.
uscita_standard::uscita_standard()
{
    static ingresso_dalla_console ingresso(GetStdHandle(STD_INPUT_HANDLE));
    static uscita_sulla_console uscita(GetStdHandle(STD_OUTPUT_HANDLE));
    if (e_una_console(GetStdHandle(STD_INPUT_HANDLE))) {
        ingresso_di_prima = std::cin.rdbuf(&ingresso);
    }
    if (e_una_console(GetStdHandle(STD_OUTPUT_HANDLE))) {
        std::cout.flush();
        uscita_di_prima = std::cout.rdbuf(&uscita);
    }
}

uscita_standard::~uscita_standard()
{
    if (ingresso_di_prima != nullptr) {
        std::cin.rdbuf(ingresso_di_prima);
    }
    if (uscita_di_prima != nullptr) {
        std::cout.flush();
        std::cout.rdbuf(uscita_di_prima);
    }
}
