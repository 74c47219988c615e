// La console di Windows: un tasto senza eco, come fa PAUSE, e l'attesa dello standard input.
#include <windows.h>

#include <algorithm>
#include <array>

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

// Le console e le pipe di Windows non rispondono "riprova piu' tardi": std::cout resta com'e'.
uscita_standard::uscita_standard() = default;
uscita_standard::~uscita_standard() = default;
