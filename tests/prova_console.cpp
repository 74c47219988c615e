// L'attesa del tasto nella console di Windows, con gli eventi scritti direttamente nella
// console (WriteConsoleInputW), come li scriverebbe la tastiera: avvia il gioco in una
// cartella senza dizionario, nella stessa console, e controlla che cosa chiude l'attesa.
//
// Uso: prova_console.exe GIOCO CARTELLA CASO
// Casi: tasto_di_prima (un tasto premuto prima della richiesta si scarta), non_tasti (un tasto
// rilasciato, Shift, Ctrl o Alt da soli non chiudono l'attesa), ctrl_c (Ctrl-C chiude
// l'attesa come un tasto, con stato 1), resto_dell_incolla (un tasto seguito a pezzi dal resto
// di un incolla: niente resta nella console per chi la usa dopo), ctrl_break (Ctrl-Break chiude
// il gioco e la console torna nel modo di prima), flusso_senza_fine (dopo il tasto un evento
// ogni 20 ms che non smette: l'attesa finisce lo stesso, circa 2 s dopo il tasto),
// lista_accentata (una partita con -d e una lista UTF-8 con "citta'" accentata, giocata con
// tasti accentati: ognuno e' una mossa, l'elenco e la parola si vedono nella console giusti).
// Esce con 0 se e' andata cosi'.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Un evento della tastiera: `giu` premuto o rilasciato, con il carattere e i modificatori.
INPUT_RECORD tasto(WORD virtuale, wchar_t carattere, bool giu, DWORD modificatori = 0)
{
    INPUT_RECORD evento{};
    evento.EventType = KEY_EVENT;
    evento.Event.KeyEvent.bKeyDown = giu ? TRUE : FALSE;
    evento.Event.KeyEvent.wRepeatCount = 1;
    evento.Event.KeyEvent.wVirtualKeyCode = virtuale;
    evento.Event.KeyEvent.wVirtualScanCode =
        static_cast<WORD>(MapVirtualKeyW(virtuale, MAPVK_VK_TO_VSC));
    evento.Event.KeyEvent.uChar.UnicodeChar = carattere;
    evento.Event.KeyEvent.dwControlKeyState = modificatori;
    return evento;
}

bool scrivi(HANDLE console, const std::vector<INPUT_RECORD>& eventi)
{
    DWORD scritti = 0;
    return WriteConsoleInputW(console, eventi.data(), static_cast<DWORD>(eventi.size()),
                              &scritti) != 0 &&
           scritti == eventi.size();
}

// Gli eventi di un testo scritto alla tastiera: ogni carattere premuto e rilasciato.
std::vector<INPUT_RECORD> testo(const wchar_t* caratteri)
{
    std::vector<INPUT_RECORD> eventi;
    for (const wchar_t* c = caratteri; *c != 0; ++c) {
        const auto virtuale = static_cast<WORD>(VkKeyScanW(*c) & 0xFF);
        eventi.push_back(tasto(virtuale, *c, true));
        eventi.push_back(tasto(virtuale, *c, false));
    }
    return eventi;
}

// Vero se il processo e' ancora in corso dopo `ms` millisecondi.
bool ancora_vivo(HANDLE processo, DWORD ms)
{
    return WaitForSingleObject(processo, ms) == WAIT_TIMEOUT;
}

int fallisce(const char* caso, const char* perche, HANDLE processo)
{
    std::printf("%s: %s\n", caso, perche);
    TerminateProcess(processo, 99);
    return 1;
}

// Il testo dello schermo della console, riga dopo riga.
std::wstring schermo()
{
    HANDLE uscita =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (uscita == INVALID_HANDLE_VALUE || GetConsoleScreenBufferInfo(uscita, &info) == 0) {
        return L"";
    }
    std::wstring testo(static_cast<std::size_t>(info.dwSize.X) * info.dwSize.Y, L' ');
    DWORD letti = 0;
    ReadConsoleOutputCharacterW(uscita, testo.data(), static_cast<DWORD>(testo.size()), {0, 0},
                                &letti);
    CloseHandle(uscita);
    testo.resize(letti);
    return testo;
}

// Gioca "citta'" da una lista UTF-8 scrivendo i tasti nella console; vero se lo schermo mostra
// la parola mascherata, l'elenco con un posto per tasto accentato e la parola intera.
int lista_accentata(HANDLE console, const PROCESS_INFORMATION& gioco)
{
    ResumeThread(gioco.hThread);
    Sleep(1500);
    scrivi(console, testo(L"\u00e8 \u00e0 | c i t\r"));
    Sleep(1500);
    scrivi(console, testo(L"n\r"));
    if (ancora_vivo(gioco.hProcess, 30000)) {
        return fallisce("lista_accentata", "la partita non e' finita", gioco.hProcess);
    }
    DWORD stato = 0;
    GetExitCodeProcess(gioco.hProcess, &stato);
    const std::wstring visto = schermo();
    int problemi = stato == 0 ? 0 : 1;
    for (const wchar_t* atteso :
         {L"La parola e' di 5 lettere", L"____\u00e0", L"Lettere gia' inserite: \u00e8\u00e0",
          L"ci__\u00e0", L"La parola era: citt\u00e0"}) {
        if (visto.find(atteso) == std::wstring::npos) {
            std::printf("lista_accentata: sullo schermo manca \"%ls\"\n", atteso);
            ++problemi;
        }
    }
    if (problemi != 0) {
        std::printf("lista_accentata: stato %lu\n", stato);
        return 1;
    }
    std::printf("lista_accentata: come deve\n");
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4) {
        std::printf("uso: prova_console.exe GIOCO CARTELLA CASO\n");
        return 2;
    }
    const std::wstring caso_largo = argv[3];
    const std::string caso(caso_largo.begin(), caso_largo.end());
    HANDLE console =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) {
        std::printf("%s: nessuna console\n", caso.c_str());
        return 1;
    }
    std::wstring riga = L"\"" + std::wstring(argv[1]) + L"\"";
    if (caso == "lista_accentata") {
        // La lista di una maestra, salvata in UTF-8, nella cartella del gioco.
        const std::wstring lista = std::wstring(argv[2]) + L"\\lista.txt";
        HANDLE file =
            CreateFileW(lista.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        const char parola[] = "citt\xc3\xa0\r\n";
        DWORD scritti = 0;
        WriteFile(file, parola, sizeof(parola) - 1, &scritti, nullptr);
        CloseHandle(file);
        riga += L" -d lista.txt";
    }
    STARTUPINFOW avvio{};
    avvio.cb = sizeof(avvio);
    PROCESS_INFORMATION gioco{};
    DWORD modo_di_prima = 0;
    GetConsoleMode(console, &modo_di_prima);
    if (CreateProcessW(argv[1], riga.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                       argv[2], &avvio, &gioco) == 0) {
        std::printf("%s: il gioco non parte (%lu)\n", caso.c_str(), GetLastError());
        return 1;
    }
    if (caso == "lista_accentata") {
        return lista_accentata(console, gioco);
    }
    const DWORD prima_della_richiesta = 3000;  // il tempo per arrivare a "Premere un tasto"
    const DWORD senza_effetto = 1000;          // il tempo in cui l'attesa deve continuare
    if (caso == "tasto_di_prima") {
        // Il tasto e' nella console prima che il gioco parta: l'attesa lo scarta.
        if (!scrivi(console, {tasto('X', L'x', true), tasto('X', L'x', false)})) {
            return fallisce(caso.c_str(), "eventi non scritti", gioco.hProcess);
        }
        ResumeThread(gioco.hThread);
        if (!ancora_vivo(gioco.hProcess, prima_della_richiesta + senza_effetto)) {
            return fallisce(caso.c_str(), "il tasto di prima ha chiuso l'attesa", gioco.hProcess);
        }
        scrivi(console, {tasto('Y', L'y', true)});
    } else if (caso == "non_tasti") {
        ResumeThread(gioco.hThread);
        Sleep(prima_della_richiesta);
        if (!scrivi(console,
                    {tasto('X', L'x', false), tasto(VK_SHIFT, 0, true, SHIFT_PRESSED),
                     tasto(VK_SHIFT, 0, false), tasto(VK_CONTROL, 0, true, LEFT_CTRL_PRESSED),
                     tasto(VK_CONTROL, 0, false), tasto(VK_MENU, 0, true, LEFT_ALT_PRESSED),
                     tasto(VK_MENU, 0, false)})) {
            return fallisce(caso.c_str(), "eventi non scritti", gioco.hProcess);
        }
        if (!ancora_vivo(gioco.hProcess, senza_effetto)) {
            return fallisce(caso.c_str(),
                            "un tasto rilasciato o un modificatore ha chiuso l'attesa",
                            gioco.hProcess);
        }
        scrivi(console, {tasto('Z', L'z', true)});
    } else if (caso == "ctrl_c") {
        ResumeThread(gioco.hThread);
        Sleep(prima_della_richiesta);
        if (!ancora_vivo(gioco.hProcess, 0)) {
            return fallisce(caso.c_str(), "finito senza aspettare il tasto", gioco.hProcess);
        }
        scrivi(console, {tasto('C', L'\x03', true, LEFT_CTRL_PRESSED)});
    } else if (caso == "resto_dell_incolla") {
        ResumeThread(gioco.hThread);
        Sleep(prima_della_richiesta);
        scrivi(console, testo(L"x"));
        for (const wchar_t* pezzo : {L"echo incollato\r", L"dir\r", L"exit\r"}) {
            Sleep(30);
            scrivi(console, testo(pezzo));
        }
    } else if (caso == "flusso_senza_fine") {
        ResumeThread(gioco.hThread);
        Sleep(prima_della_richiesta);
        scrivi(console, testo(L"x"));
        const ULONGLONG dal_tasto = GetTickCount64();
        while (ancora_vivo(gioco.hProcess, 20) && GetTickCount64() - dal_tasto < 10000) {
            scrivi(console, testo(L"y"));
        }
        const ULONGLONG durata = GetTickCount64() - dal_tasto;
        if (ancora_vivo(gioco.hProcess, 0) || durata < 1500 || durata > 5000) {
            std::printf("%s: l'attesa e' finita dopo %llu ms invece di circa 2000\n", caso.c_str(),
                        durata);
            TerminateProcess(gioco.hProcess, 99);
            return 1;
        }
        // Gli eventi scritti mentre il gioco finiva restano per chi usa la console dopo.
        FlushConsoleInputBuffer(console);
    } else if (caso == "ctrl_break") {
        ResumeThread(gioco.hThread);
        Sleep(prima_della_richiesta);
        DWORD modo_nell_attesa = 0;
        GetConsoleMode(console, &modo_nell_attesa);
        if (!ancora_vivo(gioco.hProcess, 0) || modo_nell_attesa == modo_di_prima) {
            return fallisce(caso.c_str(), "il gioco non aspetta il tasto", gioco.hProcess);
        }
        // Ctrl-Break arriva come lo manda la console: un thread del gioco che comincia da
        // CtrlRoutine di kernel32 (Wine non sa generare l'evento per una console in un terminale).
        // (void (*)() e' il tipo di funzione generico: la conversione passa da li'.)
        const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void (*)()>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine")));
        HANDLE thread = routine == nullptr
                            ? nullptr
                            : CreateRemoteThread(gioco.hProcess, nullptr, 0, routine,
                                                 reinterpret_cast<LPVOID>(
                                                     static_cast<ULONG_PTR>(CTRL_BREAK_EVENT)),
                                                 0, nullptr);
        if (thread == nullptr) {
            return fallisce(caso.c_str(), "Ctrl-Break non mandato", gioco.hProcess);
        }
        CloseHandle(thread);
        if (ancora_vivo(gioco.hProcess, 30000)) {
            return fallisce(caso.c_str(), "Ctrl-Break non ha chiuso il gioco", gioco.hProcess);
        }
        DWORD modo_dopo = 0;
        GetConsoleMode(console, &modo_dopo);
        if (modo_dopo != modo_di_prima) {
            std::printf("%s: modo della console %lu invece di %lu\n", caso.c_str(), modo_dopo,
                        modo_di_prima);
            return 1;
        }
        std::printf("%s: come deve\n", caso.c_str());
        return 0;
    } else {
        return fallisce(caso.c_str(), "caso sconosciuto", gioco.hProcess);
    }
    if (ancora_vivo(gioco.hProcess, 30000)) {
        return fallisce(caso.c_str(), "il tasto non ha chiuso l'attesa", gioco.hProcess);
    }
    DWORD stato = 0;
    GetExitCodeProcess(gioco.hProcess, &stato);
    if (stato != 1) {
        std::printf("%s: stato %lu invece di 1\n", caso.c_str(), stato);
        return 1;
    }
    DWORD rimasti = 0;
    if (GetNumberOfConsoleInputEvents(console, &rimasti) == 0 || rimasti != 0) {
        std::printf("%s: %lu eventi rimasti nella console dopo il gioco\n", caso.c_str(), rimasti);
        return 1;
    }
    std::printf("%s: come deve\n", caso.c_str());
    return 0;
}
