// Legge le risorse di un programma per Windows come le legge Esplora risorse: la versione
// (Proprieta' > Dettagli), le icone e il manifesto. Scrive una riga "chiave=valore" per
// ognuna; si lancia sotto Wine per controllare impiccato.exe.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Restituisce il valore di una stringa della versione, o un testo vuoto se manca.
std::wstring valore(const std::vector<char>& versione, const wchar_t* chiave)
{
    struct traduzione {
        WORD lingua;
        WORD codifica;
    };
    traduzione* traduzioni = nullptr;
    UINT lunghezza = 0;
    if (VerQueryValueW(versione.data(), L"\\VarFileInfo\\Translation",
                       reinterpret_cast<void**>(&traduzioni), &lunghezza) == 0 ||
        lunghezza < sizeof(traduzione)) {
        return L"";
    }
    wchar_t percorso[128];
    swprintf(percorso, 128, L"\\StringFileInfo\\%04x%04x\\%ls", traduzioni[0].lingua,
             traduzioni[0].codifica, chiave);
    wchar_t* testo = nullptr;
    if (VerQueryValueW(versione.data(), percorso, reinterpret_cast<void**>(&testo), &lunghezza) ==
        0) {
        return L"";
    }
    return {testo};
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fputs("uso: leggi_risorse PROGRAMMA.exe\n", stdout);
        return 2;
    }
    DWORD ignorato = 0;
    const DWORD dimensione = GetFileVersionInfoSizeW(argv[1], &ignorato);
    std::vector<char> versione(dimensione);
    if (dimensione == 0 || GetFileVersionInfoW(argv[1], 0, dimensione, versione.data()) == 0) {
        std::fputs("versione=assente\n", stdout);
    } else {
        for (const wchar_t* chiave : {L"ProductName", L"FileDescription", L"FileVersion",
                                      L"ProductVersion", L"LegalCopyright", L"OriginalFilename"}) {
            std::printf("%ls=%ls\n", chiave, valore(versione, chiave).c_str());
        }
    }
    std::printf("icone=%u\n", ExtractIconExW(argv[1], -1, nullptr, nullptr, 0));
    HMODULE programma = LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
    const bool manifesto = programma != nullptr && FindResourceW(programma, MAKEINTRESOURCEW(1),
                                                                 MAKEINTRESOURCEW(24)) != nullptr;
    std::printf("manifesto=%s\n", manifesto ? "presente" : "assente");
    return 0;
}
