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

#endif
