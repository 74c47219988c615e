// Impiccato: il gioco dell'impiccato da console, in italiano.
#ifndef IMPICCATO_H
#define IMPICCATO_H

#include <fstream>
#include <istream>
#include <string>

// I numeri delle parole estratte vanno da 1 a questo valore.
constexpr int parole_estraibili = 60448;

// Il dizionario, relativo alla cartella di lavoro.
extern const std::string percorso;
// Aperto solo durante un'estrazione.
extern std::fstream file;

// Gioca le partite su std::cin e std::cout; restituisce lo stato d'uscita:
// 0 quando il giocatore smette o l'ingresso finisce, 1 senza dizionario.
int gioca();

// Estrae la parola segreta di una partita dal dizionario `percorso` in `parola`.
// Restituisce false, dopo averlo detto al giocatore, se il dizionario manca o non ha parole.
bool estrai_parola(std::string& parola, int& num_parola);

// Legge da `ingresso` la parola numero `num_parola` (da 1), o l'ultima se sono meno.
// Restituisce false, lasciando `parola` com'era, se non c'e' nessuna parola.
bool leggi_parola(std::istream& ingresso, int num_parola, std::string& parola);

// Scrive la riga della parola con le sole posizioni indovinate e le conta in `esatte`.
// Restituisce true se `lettera_ins` compare nella parola.
bool stampa_lettere(const std::string& lettere, const std::string& parola, char lettera_ins,
                    int lunghezza, int& esatte);

// Disegna la forca per `tentativi` errori (da 0 a 8); fuori da 0..8 non scrive niente.
void disegna_omino(int tentativi);

#endif
