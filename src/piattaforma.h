// Quello che cambia fra le piattaforme: il terminale POSIX, la console di Windows, la pagina web.
// Tutto il resto del gioco e' uguale dappertutto.
#ifndef PIATTAFORMA_H
#define PIATTAFORMA_H

// Aspetta che lo standard input abbia qualcosa da leggere, dopo una lettura interrotta da un
// segnale o che avrebbe bloccato; la lettura seguente dira' com'e' andata.
void attendi_ingresso_pronto();

// Aspetta un tasto qualsiasi, senza Invio ne' eco, ma solo se lo standard input e' un
// terminale: cosi' chi ha aperto il gioco con un doppio clic fa in tempo a leggere.
void attendi_tasto();

// Per la durata dell'oggetto std::cout scrive sullo standard output per una via sua: nel
// terminale POSIX, una scrittura che bloccherebbe (uscita lasciata non bloccante e piena, un
// lettore lento, Ctrl-S) aspetta con poll e riprende, senza perdere ne' ripetere niente; un
// errore vero resta un guasto di std::cout. Sulla console di Windows non cambia niente.
// std::cin resta quello della libreria, sincronizzato con stdio (sync_with_stdio(true)): il
// gioco guarda ferror(stdin) per distinguere la fine dell'ingresso da un guasto.
class uscita_standard {
public:
    uscita_standard();
    ~uscita_standard();
    uscita_standard(const uscita_standard&) = delete;
    uscita_standard& operator=(const uscita_standard&) = delete;
    uscita_standard(uscita_standard&&) = delete;
    uscita_standard& operator=(uscita_standard&&) = delete;
};

#endif
