#!/usr/bin/env python3
"""Il gioco dentro una shell vera con il controllo dei lavori (dash -i in uno
pseudo-terminale), senza dizionario: si ferma a "Premere un tasto". Qui il gruppo del gioco
non e' orfano, quindi SIGTSTP e SIGTTOU fermano davvero, come al terminale di un giocatore.

Uso: lavori_nel_terminale.py CASO PROGRAMMA [FINESTRE]
Casi: ucciso_in_sottofondo, fermato_e_ripreso, finestra_ridimensionata, ctrl_s,
sottofondo_ttou_ignorato, sottofondo_ttou_bloccato, due_arresti_tstp, due_arresti_ttin,
gruppo_orfano, cont_ignorato, sessione_sua, i tasti a pezzi di TASTI_A_PEZZI (freccia_a_pezzi_2ms,
euro_a_pezzi, incolla_grande...), bash_exit_con_il_gioco_in_sottofondo, flusso_senza_fine, tempesta_di_arresti,
orfano_in_sottofondo_non_gira, orfano_e_la_shell_esce, sessione_finita_con_hup_ignorato,
terminale_chiuso_con_hup_ignorato,
primo_piano_preso_poi_sigterm, terminale_fermo_e_sigterm; e le corse fra i segnali, con
FINESTRE (libfinestre_del_terminale.so, che tiene aperta una finestra di tempo in un punto
dell'attesa): corsa_cont_dopo_il_finale, corsa_arresto_nel_finale,
corsa_cont_nel_gestore_di_arresto, corsa_cont_prima_dell_arresto, corsa_arresto_alla_ripresa,
corsa_arresto_nel_gestore_di_fine.
Esce con 0 se e' andata come deve, altrimenti con un messaggio che dice che cosa non va.
"""
import fcntl
import os
import pty
import re
import select
import signal
import struct
import sys
import tempfile
import termios
import time

if len(sys.argv) not in (3, 4):
    sys.exit(__doc__)
caso, programma = sys.argv[1], os.path.abspath(sys.argv[2])
finestre = os.path.abspath(sys.argv[3]) if len(sys.argv) == 4 else None
# Il genitore che non si riprende il terminale a ogni arresto, come invece fa dash.
tiene = f"python3 {os.path.join(os.path.dirname(os.path.abspath(__file__)), 'tiene_il_terminale.py')} "
cartella = tempfile.mkdtemp(prefix="impiccato-lavori-")

figlio, terminale = pty.fork()
if figlio == 0:
    os.chdir(cartella)
    ambiente = {"PATH": os.environ["PATH"], "PS1": "pronto> ", "TERM": "dumb"}
    if caso.startswith("bash_"):
        os.execvpe("bash", ["bash", "--norc", "--noprofile", "-i"], ambiente)
    os.execvpe("dash", ["dash", "-i"], ambiente)
impostazioni_iniziali = termios.tcgetattr(terminale)
schermo = b""
# Da dove si cerca lo stato detto dalla shell per l'ultimo avvio (o fg) del gioco.
segno = 0


def leggi(secondi, fino_a):
    """Legge lo schermo per al massimo `secondi`; True appena `fino_a` (regex) compare."""
    global schermo
    fine = time.time() + secondi
    while time.time() < fine:
        if re.search(fino_a, schermo):
            return True
        if select.select([terminale], [], [], 0.05)[0]:
            try:
                schermo += os.read(terminale, 4096)
            except OSError:
                return False
    return bool(re.search(fino_a, schermo))


def scrivi(testo):
    os.write(terminale, testo.encode())


def grezzo():
    """Vero se il terminale e' nel modo grezzo del gioco (niente righe, niente eco)."""
    lflag = termios.tcgetattr(terminale)[3]
    return not lflag & (termios.ICANON | termios.ECHO)


def aspetta(condizione, secondi=10):
    fine = time.time() + secondi
    while time.time() < fine:
        if condizione():
            return True
        time.sleep(0.02)
    return condizione()


def stato_del_processo(pid):
    """La lettera dello stato in /proc (T fermo, Z finito e non ancora raccolto), "" se non c'e'."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return ""


def processore(pid):
    """I secondi di processore usati finora da `pid` (da /proc/PID/schedstat, in ns)."""
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0]) / 1e9


def pid_detto():
    """L'ultimo "pid=N" scritto sullo schermo."""
    if not leggi(10, rb"pid=\d+"):
        fallisce("la shell non ha detto il numero del processo")
    return int(re.findall(rb"pid=(\d+)", schermo)[-1])


def sparito(pid, secondi):
    """Vero se `pid` finisce (o resta solo da raccogliere) entro `secondi`."""
    return aspetta(lambda: stato_del_processo(pid) in ("Z", ""), secondi)


def orfano_in_attesa(avvio):
    """Avvia il gioco con `avvio` (un comando della shell che lo mette in un gruppo orfano, in
    sottofondo, e dice "pid=N") e aspetta che attenda il tasto; restituisce il suo pid."""
    global segno
    segno = len(schermo)
    scrivi(avvio)
    pid = pid_detto()
    if not leggi(10, rb"continuare \. \. \. "):
        fallisce("il gioco non e' arrivato all'attesa del tasto")
    time.sleep(0.5)
    if sparito(pid, 0):
        fallisce("il gioco non aspetta il tasto")
    return pid


def shell_uscita():
    """Fa uscire la shell e aspetta che sia finita. Con un lavoro fermo la shell interattiva
    si rifiuta al primo exit ("You have stopped jobs") se ha gia' visto l'arresto, e quando lo
    vede dipende dal carico della macchina: un secondo exit, dopo un po', esce di sicuro."""
    uscita = lambda: os.waitpid(figlio, os.WNOHANG)[0] == figlio
    for _ in range(5):
        try:
            scrivi("exit\n")
        except OSError:
            pass  # la shell e' gia' uscita: il terminale non ha piu' chi legge
        if aspetta(uscita, 2):
            return
    fallisce("la shell non e' uscita")


def genitore(pid):
    """Il pid del genitore di `pid`, 0 se non c'e' piu'."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return int(f.read().rsplit(")", 1)[1].split()[1])
    except (OSError, ValueError):
        return 0


def processi_del_gioco():
    """I pid dei processi che eseguono il programma del gioco avviati da questa shell (altre
    prove possono giocare nello stesso momento)."""
    trovati = []
    for p in os.listdir("/proc"):
        try:
            if not p.isdigit() or os.readlink(f"/proc/{p}/exe") != os.path.realpath(programma):
                continue
        except OSError:
            continue
        antenato = int(p)
        while antenato > 1 and antenato != figlio:
            antenato = genitore(antenato)
        if antenato == figlio:
            trovati.append(int(p))
    return trovati


def fallisce(messaggio):
    try:
        os.kill(figlio, signal.SIGKILL)
    except ProcessLookupError:
        pass
    sys.exit(f"{caso}: {messaggio}\n--- lo schermo:\n{schermo.decode(errors='replace')}")


def gioco_in_attesa(prima=""):
    """Avvia il gioco in primo piano (con `prima` davanti, come variabili d'ambiente) e aspetta
    che attenda il tasto, in modo grezzo."""
    global segno
    segno = len(schermo)
    scrivi(f"{prima}{programma}; echo stato=$?\n")
    if not leggi(10, rb"continuare \. \. \. ") or not aspetta(grezzo):
        fallisce("il gioco non e' arrivato all'attesa del tasto in modo grezzo")


def finisce_con(stato):
    """Il primo stato che la shell dice dopo l'ultimo avvio o l'ultimo fg del gioco e' `stato`
    (uno stato di prima, o il 148 di un arresto, non vale)."""
    def detto_dopo_l_ultimo_comando():
        # L'eco dell'ultimo comando che avvia o riprende il gioco: quello che la shell dice
        # prima e' di un comando di prima, anche se e' arrivato dopo il segno.
        dopo = schermo[segno:]
        return re.search(rb"stato=(\d+)", dopo[max(dopo.rfind(b"echo stato=$?"), 0):])

    fine = time.time() + 10
    while (detto := detto_dopo_l_ultimo_comando()) is None and time.time() < fine:
        leggi(0.05, rb"(?!)")
    if detto is None or int(detto.group(1)) != stato:
        fallisce(f"il gioco non e' finito con stato {stato}")


def riprendi_con_fg():
    """Riporta il gioco in primo piano; la shell dira' il suo stato quando finisce o si ferma."""
    global segno
    segno = len(schermo)
    scrivi("fg; echo stato=$?\n")


def ripreso_e_chiuso_da_un_tasto():
    """Il gioco fermo torna in primo piano con fg: di nuovo grezzo, un tasto lo chiude."""
    riprendi_con_fg()
    if not aspetta(grezzo):
        fallisce("ripreso con fg, il gioco non ha rimesso il modo grezzo")
    time.sleep(0.2)
    scrivi("x")
    finisce_con(1)


# I tasti a pezzi: i pezzi e la pausa fra l'uno e l'altro. 60 ms sta fra la pausa che chiude
# l'attesa dopo un tasto intero (30 ms) e quella che aspetta il resto di una sequenza (100 ms).
INCOLLA_GRANDE = [b"\x1b[200~"] + [b"".join(b"echo incollato-%d\n" % (100 * k + i) for i in range(60))
                                   for k in range(20)] + [b"\x1b[201~"]
TASTI_A_PEZZI = {
    "freccia_a_pezzi_2ms": ([b"\x1b", b"[A"], 0.002),
    "freccia_a_pezzi_30ms": ([b"\x1b", b"[A"], 0.03),
    "freccia_ss3_a_pezzi": ([b"\x1b", b"O", b"A"], 0.06),
    "a_accentata_a_pezzi": ([b"\xc3", b"\xa0"], 0.06),
    "euro_a_pezzi": ([b"\xe2", b"\x82", b"\xac"], 0.06),
    "emoji_a_pezzi": ([b"\xf0\x9f", b"\x98", b"\x80"], 0.06),
    "incolla_delimitato_a_pezzi": ([b"\x1b[200~", b"echo incollato\n", b"ls\n", b"\x1b[201~"], 0.04),
    "incolla_grande": (INCOLLA_GRANDE, 0.005),
    "osc_a_pezzi": ([b"\x1b]", b"11;rgb:0000/0000/0000", b"\x1b\\"], 0.06),
    "osc_con_bel_a_pezzi": ([b"\x1b]0;", b"titolo", b"\x07"], 0.06),
    "dcs_a_pezzi": ([b"\x1bP", b">|xterm(390)", b"\x1b", b"\\"], 0.06),
    # Un incolla senza segni che arriva con il tasto, nella stessa scrittura o subito dopo:
    # per la prova la pausa che la macchina deve tenere e' sotto i 30 ms che chiudono l'attesa.
    "incolla_con_il_tasto": ([b"xecho incollato\nls\n"], 0),
    "incolla_subito_dopo_il_tasto": ([b"x", b"echo incollato\nls\n"], 0.002, 0.02),
}
# Oltre questa pausa fra due pezzi la macchina non ha tenuto il ritmo della prova (i pezzi di
# una sequenza aperta si aspettano 100 ms).
PAUSA_TENUTA = 0.09

if not leggi(10, rb"pronto> "):
    fallisce("la shell non e' partita")

if caso == "ucciso_in_sottofondo":
    # In sottofondo il gioco si ferma per SIGTTOU quando vuole il terminale; SIGTERM con SIGCONT
    # (il kill di bash; quello di dash manda solo SIGTERM) deve chiuderlo, non farlo fermare di
    # nuovo dentro il suo gestore.
    scrivi(f"{programma} &\n")
    time.sleep(1)
    scrivi("jobs\n")
    if not leggi(10, rb"Stopped"):
        fallisce("il gioco in sottofondo non si e' fermato per il terminale")
    scrivi("echo pid=$!\n")
    if not leggi(10, rb"pid=\d+"):
        fallisce("la shell non ha detto il numero del lavoro")
    pid = int(re.search(rb"pid=(\d+)", schermo).group(1))
    scrivi("kill %1; kill -CONT %1\n")
    if not aspetta(lambda: stato_del_processo(pid) in ("Z", "")):
        fallisce(f"dopo SIGTERM e SIGCONT il gioco e' ancora li' (stato {stato_del_processo(pid)})")
elif caso == "fermato_e_ripreso":
    # SIGTSTP da fuori: il gioco si ferma con il terminale com'era (dash non lo rimette da se');
    # con fg torna ad aspettare il tasto in modo grezzo.
    gioco_in_attesa()
    os.killpg(os.tcgetpgrp(terminale), signal.SIGTSTP)
    if not leggi(10, rb"Stopped"):
        fallisce("SIGTSTP non ha fermato il gioco")
    if grezzo():
        fallisce("il gioco fermato ha lasciato il terminale in modo grezzo")
    ripreso_e_chiuso_da_un_tasto()
elif caso == "finestra_ridimensionata":
    # SIGWINCH (la finestra cambia misura) non tocca l'attesa ne' il modo grezzo: 50 misure
    # nuove, una ogni 10 ms, e il gioco non cambia mai il modo del terminale (la libreria delle
    # finestre conta ogni tcsetattr), nemmeno per un istante.
    if finestre is None:
        fallisce("serve la libreria delle finestre")
    cambi = os.path.join(cartella, "cambi")
    gioco_in_attesa(f"IMPICCATO_CAMBI={cambi} LD_PRELOAD={finestre} "
                    "ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0 ")
    time.sleep(0.2)
    with open(cambi) as f:
        prima = f.read().count("\n")
    for volta in range(50):
        fcntl.ioctl(terminale, termios.TIOCSWINSZ, struct.pack("HHHH", 30 + volta % 2, 100, 0, 0))
        time.sleep(0.01)
        if not grezzo():
            fallisce(f"alla misura nuova n. {volta + 1} il terminale non e' piu' grezzo")
    time.sleep(0.2)
    with open(cambi) as f:
        dopo = f.read().count("\n")
    if dopo != prima:
        fallisce(f"durante le 50 misure nuove il gioco ha cambiato {dopo - prima} volte il modo del terminale")
    time.sleep(0.3)
    if re.search(rb"stato=\d", schermo) or not grezzo():
        fallisce("con SIGWINCH il gioco ha smesso di aspettare il tasto in modo grezzo")
    scrivi("x")
    finisce_con(1)
elif caso == "ctrl_s":
    # Ctrl-S e' un tasto come gli altri, non il controllo di flusso del terminale.
    gioco_in_attesa()
    scrivi("\x13")
    finisce_con(1)
elif caso in ("sottofondo_ttou_ignorato", "sottofondo_ttou_bloccato"):
    # Avviato in sottofondo con SIGTTOU ignorato o bloccato (tcsetattr allora riuscirebbe): il
    # gioco non tocca il terminale della shell, nemmeno la riga che si sta scrivendo al prompt,
    # e si ferma finche' non torna in primo piano; kill lo chiude lasciando tutto com'era.
    if caso.endswith("ignorato"):
        avvio = f"(trap '' TTOU; sleep 1; exec {programma}) &\n"
    else:
        blocca = ("import os, signal, sys; signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGTTOU]); "
                  "os.execv(sys.argv[1], sys.argv[1:])")
        avvio = f"(sleep 1; exec python3 -c '{blocca}' {programma}) &\n"
    scrivi(avvio)
    if not leggi(10, rb"(?s)pronto> .*pronto> "):
        fallisce("la shell non e' tornata al prompt")
    prima = termios.tcgetattr(terminale)
    scrivi("echo riga-con")
    time.sleep(2)
    if termios.tcgetattr(terminale) != prima:
        fallisce("il gioco in sottofondo ha cambiato le impostazioni del terminale")
    scrivi("servata\n")
    if not leggi(10, rb"\nriga-conservata"):
        fallisce("la riga scritta al prompt e' andata persa")
    scrivi("jobs\n")
    if not leggi(10, rb"Stopped"):
        fallisce("il gioco in sottofondo non si e' fermato aspettando il primo piano")
    scrivi("kill %1; kill -CONT %1; sleep 0.5; jobs; echo fatto\n")
    if not leggi(10, rb"fatto\r?\n"):
        fallisce("la shell non ha finito")
    if termios.tcgetattr(terminale) != prima:
        fallisce("dopo kill le impostazioni del terminale non sono quelle della shell")
    scrivi("echo finito=$(jobs | wc -l)\n")
    if not leggi(10, rb"finito=0"):
        fallisce("il gioco e' ancora fra i lavori")
elif caso in ("due_arresti_tstp", "due_arresti_ttin"):
    # Due arresti nella stessa attesa: dopo ciascuno il terminale e' quello della shell, dopo
    # ciascun fg di nuovo grezzo; poi un tasto chiude l'attesa.
    arresto = signal.SIGTSTP if caso.endswith("tstp") else signal.SIGTTIN
    gioco_in_attesa()
    for volta in (1, 2):
        visti = schermo.count(b"Stopped")
        os.killpg(os.tcgetpgrp(terminale), arresto)
        if not leggi(10, rb"(?s)" + rb".*Stopped" * (visti + 1)):
            fallisce(f"l'arresto n. {volta} non ha fermato il gioco")
        if not aspetta(lambda: not grezzo()):
            fallisce(f"dopo l'arresto n. {volta} il terminale e' rimasto grezzo")
        riprendi_con_fg()
        if not aspetta(grezzo):
            fallisce(f"dopo il fg n. {volta} il terminale non e' tornato grezzo")
    time.sleep(0.2)
    scrivi("x")
    finisce_con(1)
elif caso in ("gruppo_orfano", "sessione_sua"):
    # Il gioco in una sessione sua (setsid): il terminale non e' quello di controllo e il suo
    # gruppo e' orfano, come quando lo avvia direttamente un emulatore di terminale. Un arresto
    # non avviene: l'attesa resta grezza e un tasto la chiude. SIGTERM la chiude lasciando il
    # terminale com'era.
    prima = termios.tcgetattr(terminale)
    scrivi(f"setsid -w {programma}; echo stato=$?\n")
    if not leggi(10, rb"continuare \. \. \. ") or not aspetta(grezzo):
        fallisce("il gioco non e' arrivato all'attesa del tasto in modo grezzo")
    gioco = processi_del_gioco()
    if len(gioco) != 1:
        fallisce(f"processi del gioco: {gioco}")
    pid = gioco[0]
    if caso == "gruppo_orfano":
        for arresto in (signal.SIGTSTP, signal.SIGTTIN, signal.SIGTSTP):
            os.kill(pid, arresto)
            time.sleep(0.3)
            if stato_del_processo(pid) == "T" or not grezzo():
                fallisce(f"dopo {arresto.name} il gioco e' fermo o il terminale non e' grezzo")
        scrivi("x")
        finisce_con(1)
    else:
        os.kill(pid, signal.SIGTERM)
        if not leggi(10, rb"stato=(15|143)"):  # setsid -w dice il numero del segnale
            fallisce("SIGTERM non ha chiuso il gioco")
    if termios.tcgetattr(terminale) != prima:
        fallisce("il terminale non e' tornato com'era")
elif caso == "cont_ignorato":
    # Chi ha avviato il gioco ignora SIGCONT: fermato e ripreso, il gioco rimette comunque il
    # modo grezzo, e un tasto senza Invio chiude l'attesa.
    scrivi(f"(trap '' CONT; exec {programma}); echo stato=$?\n")
    if not leggi(10, rb"continuare \. \. \. ") or not aspetta(grezzo):
        fallisce("il gioco non e' arrivato all'attesa del tasto in modo grezzo")
    os.killpg(os.tcgetpgrp(terminale), signal.SIGTSTP)
    if not leggi(10, rb"Stopped") or not aspetta(lambda: not grezzo()):
        fallisce("SIGTSTP non ha fermato il gioco con il terminale della shell")
    ripreso_e_chiuso_da_un_tasto()
elif caso in TASTI_A_PEZZI:
    # Un tasto di piu' byte, un incolla o una stringa del terminale che arriva in piu' scritture
    # (un collegamento lento): il gioco lo prende tutto, e niente arriva alla shell. Le pause
    # sono il punto della prova: se la macchina, carica, non le ha tenute (una pausa vera oltre
    # il silenzio che chiude l'attesa), la prova si rifa', al piu' tre volte.
    pezzi, pausa, *tenuta = TASTI_A_PEZZI[caso]
    tenuta = tenuta[0] if tenuta else PAUSA_TENUTA
    for tentativo in range(3):
        inizio = len(schermo)
        gioco_in_attesa()
        tempi = []
        for i, pezzo in enumerate(pezzi):
            if i > 0:
                time.sleep(pausa)
            if not select.select([], [terminale], [], 5)[1]:
                fallisce("il terminale non accetta piu' il tasto")
            os.write(terminale, pezzo)
            tempi.append(time.monotonic())
        pausa_vera = max((b - a for a, b in zip(tempi, tempi[1:])), default=0)
        if not leggi(10, rb"stato=1[\s\S]*" * (schermo[:inizio].count(b"stato=1") + 1)):
            fallisce("il gioco non e' finito con stato 1")
        time.sleep(0.3)
        scrivi(f"echo fine-$((6*{tentativo + 7}))\n")
        atteso = b"fine-%d" % (6 * (tentativo + 7))
        eseguito = leggi(5, re.escape(atteso) + rb"\r\n")
        dopo = schermo[inizio:].split(b"stato=1", 1)[1]
        if eseguito and re.match(rb"\s*pronto> echo fine-\$\(\(6\*%d\)\)\r\n%s\r\n" % (tentativo + 7, atteso), dopo):
            break
        if pausa_vera < tenuta:
            fallisce(f"un pezzo del tasto e' arrivato alla shell (pausa piu' lunga {pausa_vera * 1000:.0f} ms)")
        print(f"{caso}: la macchina ha fatto una pausa di {pausa_vera * 1000:.0f} ms fra due pezzi: si rifa'")
        scrivi("\x15\n")  # la riga lasciata a meta' nella shell, cancellata
        time.sleep(0.3)
    else:
        fallisce("tre volte su tre la macchina non ha tenuto le pause fra i pezzi")
elif caso == "bash_exit_con_il_gioco_in_sottofondo":
    # bash con il gioco in sottofondo, poi exit due volte: il gioco non ha preso le impostazioni
    # di readline per "quelle di prima", e il terminale resta com'era prima di tutto.
    # Il gioco parte quando bash e' gia' tornato al prompt, con readline attivo.
    scrivi(f"(sleep 0.5; exec {programma}) &\n")
    time.sleep(1.5)
    scrivi("exit\n")
    time.sleep(0.5)
    scrivi("exit\n")
    fine = time.time() + 10
    while time.time() < fine and os.waitpid(figlio, os.WNOHANG)[0] == 0:
        leggi(0.1, rb"$^")
    time.sleep(0.5)
    gioco = processi_del_gioco()
    dopo = termios.tcgetattr(terminale)
    for p in gioco:
        os.kill(p, signal.SIGKILL)
    if gioco:
        fallisce("il gioco e' rimasto dopo la fine della sessione")
    if dopo != impostazioni_iniziali:
        fallisce(f"le impostazioni sono cambiate: {impostazioni_iniziali} -> {dopo}")
    print(f"{caso}: come deve")
    sys.exit(0)
elif caso.startswith("corsa_"):
    # Un secondo segnale mandato dentro una finestra di tempo tenuta aperta: alla fine, e ogni
    # volta che il gioco e' fermo, il terminale e' quello della shell; quando aspetta in primo
    # piano e' grezzo.
    if finestre is None:
        fallisce("serve la libreria delle finestre")
    avviso = os.path.join(cartella, "avviso")
    punto = {"corsa_cont_dopo_il_finale": "dopo_il_finale",
             "corsa_arresto_nel_finale": "prima_del_finale",
             "corsa_cont_nel_gestore_di_arresto": "dopo_il_ripristino",
             "corsa_cont_prima_dell_arresto": "prima_dell_arresto",
             "corsa_arresto_alla_ripresa": "reinstallazione",
             "corsa_arresto_nel_gestore_di_fine": "dopo_il_ripristino"}[caso]
    # Con AddressSanitizer la libreria precaricata viene prima del suo runtime: va detto. Una
    # ripresa nel gestore di un arresto si prova con un genitore che tiene il terminale: dash se
    # lo riprenderebbe a ogni arresto, anche brevissimo.
    genitore_del_gioco = tiene + "env " if caso.startswith("corsa_cont_") and "arresto" in caso else ""
    gioco_in_attesa(f"{genitore_del_gioco}IMPICCATO_FINESTRA={punto} IMPICCATO_AVVISO={avviso} "
                    f"LD_PRELOAD={finestre} ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0 ")
    pid = processi_del_gioco()[0]

    def nella_finestra():
        if not aspetta(lambda: os.path.exists(avviso)):
            fallisce("la finestra non si e' aperta")

    def fermo_con_il_terminale_della_shell():
        if not aspetta(lambda: stato_del_processo(pid) == "T"):
            fallisce("il gioco non si e' fermato")
        time.sleep(0.1)
        if grezzo():
            fallisce("il gioco fermo ha lasciato il terminale grezzo")

    if caso == "corsa_cont_dopo_il_finale":
        scrivi("x")
        nella_finestra()
        os.kill(pid, signal.SIGCONT)
        finisce_con(1)
    elif caso == "corsa_arresto_nel_finale":
        scrivi("x")
        nella_finestra()
        os.kill(pid, signal.SIGTSTP)
        time.sleep(0.1)
        os.kill(pid, signal.SIGCONT)
        if not leggi(10, rb"stato=1|Stopped"):
            fallisce("il gioco non e' finito")
        if b"Stopped" in schermo:
            fermo_con_il_terminale_della_shell()
            riprendi_con_fg()
        finisce_con(1)
    elif caso in ("corsa_cont_nel_gestore_di_arresto", "corsa_cont_prima_dell_arresto"):
        # SIGCONT arriva mentre il gestore dell'arresto ha appena rimesso il terminale, o proprio
        # prima che mandi a se' l'arresto vero: l'ultimo segnale dice di continuare, quindi il
        # gioco non si ferma e torna ad aspettare il tasto.
        os.kill(pid, signal.SIGTSTP)
        nella_finestra()
        os.kill(pid, signal.SIGCONT)
        time.sleep(0.8)
        if stato_del_processo(pid) == "T":
            fallisce("fermato da un arresto che la ripresa aveva gia' superato")
        if not aspetta(grezzo):
            fallisce("dopo la ripresa il terminale non e' tornato grezzo")
        scrivi("x")
        finisce_con(1)
    elif caso == "corsa_arresto_alla_ripresa":
        os.kill(pid, signal.SIGTSTP)
        fermo_con_il_terminale_della_shell()
        riprendi_con_fg()
        nella_finestra()
        os.kill(pid, signal.SIGTSTP)
        fermo_con_il_terminale_della_shell()
        ripreso_e_chiuso_da_un_tasto()
    else:
        os.kill(pid, signal.SIGTERM)
        nella_finestra()
        os.kill(pid, signal.SIGTSTP)
        time.sleep(0.05)
        os.kill(pid, signal.SIGCONT)
        finisce_con(143)
    time.sleep(0.2)
    if grezzo():
        fallisce("finito il gioco, il terminale e' rimasto grezzo")
elif caso == "terminale_chiuso_con_hup_ignorato":
    # Il gioco aspetta il tasto in primo piano con SIGHUP ignorato (nohup), e il terminale si
    # chiude (la finestra dell'emulatore): la lettura non da' piu' niente, e il gioco finisce
    # entro un secondo invece di restare appeso.
    gioco_in_attesa("trap '' HUP; ")
    pid = processi_del_gioco()[0]
    os.close(terminale)
    if not sparito(pid, 1.5):
        os.kill(pid, signal.SIGKILL)
        fallisce("chiuso il terminale, il gioco aspetta ancora")
    os.kill(figlio, signal.SIGKILL)
    os.waitpid(figlio, 0)
    print(f"{caso}: come deve")
    sys.exit(0)
elif caso == "flusso_senza_fine":
    # Un tasto e poi byte che non smettono di arrivare: il gioco non aspetta il silenzio per
    # sempre, finisce entro poco piu' di 2 s.
    gioco_in_attesa()
    inizio = time.time()
    while not re.search(rb"stato=1", schermo) and time.time() - inizio < 6:
        os.write(terminale, b"x")
        leggi(0.02, rb"stato=1")
    if not re.search(rb"stato=1", schermo) or time.time() - inizio > 3:
        fallisce(f"con un flusso senza fine il gioco e' finito solo dopo {time.time() - inizio:.1f} s")
elif caso == "tempesta_di_arresti":
    # Coppie di SIGTSTP e SIGCONT a raffica, con un genitore che tiene il terminale: dopo ogni
    # raffica l'ultimo segnale e' SIGCONT, e il gioco non resta mai fermo, in nessuna raffica;
    # alla fine aspetta il tasto.
    gioco_in_attesa(tiene)
    pid = processi_del_gioco()[0]
    for raffica in range(5):
        for _ in range(200):
            os.kill(pid, signal.SIGTSTP)
            os.kill(pid, signal.SIGCONT)
        time.sleep(0.3)
        if stato_del_processo(pid) == "T":
            fallisce(f"dopo la raffica n. {raffica + 1}, finita con SIGCONT, il gioco resta fermo")
    if not aspetta(grezzo):
        fallisce("dopo le raffiche il terminale non e' tornato grezzo")
    scrivi("x")
    finisce_con(1)
elif caso == "orfano_in_sottofondo_non_gira":
    # In sottofondo in un gruppo orfano (sh esce subito) il sistema scarta gli arresti: il gioco
    # riguarda il terminale ogni tanto, senza consumare il processore.
    # Senza controllo dei lavori l'ingresso di un comando in sottofondo sarebbe /dev/null.
    pid = orfano_in_attesa(f"sh -c '{programma} </dev/tty & echo pid=$!'\n")
    prima = processore(pid)
    time.sleep(5)
    usato = processore(pid) - prima
    os.kill(pid, signal.SIGKILL)
    if usato > 0.01:
        fallisce(f"in 5 s di attesa il gioco ha usato {usato * 1000:.0f} ms di processore")
elif caso == "orfano_e_la_shell_esce":
    # (gioco &) e' orfano da subito; quando la shell esce il terminale non e' piu' di nessuna
    # sessione, e il gioco, che lo riguarda ogni 200 ms, finisce entro un secondo.
    pid = orfano_in_attesa(f"({programma} </dev/tty & echo pid=$!)\n")
    shell_uscita()
    if not sparito(pid, 1):
        os.kill(pid, signal.SIGKILL)
        fallisce("un secondo dopo la fine della shell il gioco aspetta ancora")
    print(f"{caso}: come deve")
    sys.exit(0)
elif caso == "sessione_finita_con_hup_ignorato":
    # Come con nohup: SIGHUP ignorato, il gioco in sottofondo fermo ad aspettare il primo piano.
    # La shell esce, il sistema lo riprende: il terminale non e' piu' suo, e il gioco rinuncia
    # all'attesa senza metterlo in modo grezzo.
    scrivi(f"(trap '' HUP; exec {programma}) &\n")
    scrivi("echo pid=$!\n")
    pid = pid_detto()
    if not aspetta(lambda: stato_del_processo(pid) == "T"):
        fallisce("il gioco in sottofondo non si e' fermato aspettando il primo piano")
    prima = termios.tcgetattr(terminale)
    shell_uscita()
    finito = sparito(pid, 2)
    dopo = termios.tcgetattr(terminale)
    if not finito:
        os.kill(pid, signal.SIGKILL)
        fallisce("finita la sessione, il gioco aspetta ancora")
    if dopo != prima:
        fallisce("il gioco ha cambiato un terminale che non era piu' suo")
    print(f"{caso}: come deve")
    sys.exit(0)
elif caso == "primo_piano_preso_poi_sigterm":
    # Mentre il gioco aspetta, un altro gruppo prende il primo piano senza fermarlo e mette il
    # terminale nel modo suo; poi SIGTERM chiude il gioco, che non tocca piu' il terminale.
    gioco_in_attesa(tiene)
    pid = processi_del_gioco()[0]
    genitore_del_gioco = genitore(pid)
    os.kill(genitore_del_gioco, signal.SIGUSR1)

    def modo_dell_altro():
        lflag = termios.tcgetattr(terminale)[3]
        return lflag & termios.ICANON and not lflag & termios.ECHO

    if not aspetta(modo_dell_altro):
        fallisce("l'altro gruppo non ha preso il terminale")
    modo = termios.tcgetattr(terminale)
    os.kill(pid, signal.SIGTERM)
    if not sparito(pid, 10):
        fallisce("SIGTERM non ha chiuso il gioco")
    time.sleep(0.2)
    if termios.tcgetattr(terminale) != modo:
        fallisce("il gioco ha scritto le sue impostazioni sul terminale dell'altro gruppo")
elif caso == "scritto_dopo_il_tasto":
    # Chi preme il tasto e poi scrive subito il prossimo comando, a 80 ms un tasto (il ritmo di
    # chi scrive svelto): il comando arriva intero alla shell e gira. Il primo tasto del comando
    # deve trovare l'attesa gia' chiusa, 30 ms dopo il tasto: se la macchina carica non ha fatto
    # girare il gioco in tempo (il comando arriva senza la testa), la prova si rifa', al piu'
    # tre volte; un comando mai intero e' un errore.
    for tentativo in range(3):
        inizio = len(schermo)
        gioco_in_attesa()
        atteso = b"avanti-%d" % (6 * (tentativo + 7))
        scrivi("x")
        for lettera in f"echo avanti-$((6*{tentativo + 7}))\n":
            time.sleep(0.08)
            scrivi(lettera)
        finisce_con(1)
        if leggi(5, re.escape(atteso) + rb"\r\n"):
            break
        print(f"{caso}: il comando non e' arrivato intero alla shell: si rifa'")
        scrivi("\x15\n")
        time.sleep(0.3)
    else:
        fallisce("tre volte su tre il comando scritto dopo il tasto non e' arrivato intero alla shell")
    if re.search(rb"not found", schermo):
        fallisce("un pezzo del comando e' arrivato alla shell da solo")
elif caso == "incolla_segnato":
    # Con TERM che capisce le sequenze e l'uscita sullo stesso terminale, per la durata
    # dell'attesa il terminale segna gli incolla (ESC[?2004h) e smette quando il gioco lascia il
    # terminale: fermato (prima dell'arresto), ripreso (di nuovo), alla fine. Con TERM=dumb, o
    # con l'uscita altrove, niente sequenze.
    acceso = b"\x1b[?2004h"

    def ultimo_modo(da):
        modi = re.findall(rb"\x1b\[\?2004([hl])", schermo[da:])
        return modi[-1] if modi else b""

    inizio = len(schermo)
    gioco_in_attesa("TERM=xterm-256color ")
    if not leggi(5, re.escape(acceso)) or schermo.index(acceso, inizio) < schermo.index(b"continuare", inizio):
        fallisce("durante l'attesa il terminale non segna gli incolla")
    os.killpg(os.tcgetpgrp(terminale), signal.SIGTSTP)
    if not leggi(10, rb"Stopped"):
        fallisce("SIGTSTP non ha fermato il gioco")
    fermo = schermo.index(b"Stopped", inizio)
    if re.findall(rb"\x1b\[\?2004([hl])", schermo[inizio:fermo])[-1:] != [b"l"]:
        fallisce("il gioco fermato ha lasciato gli incolla segnati alla shell")
    ripreso = len(schermo)
    riprendi_con_fg()
    if not aspetta(grezzo) or not leggi(5, re.escape(acceso) + rb"(?![\s\S]*2004l)"):
        fallisce("ripreso, il gioco non segna di nuovo gli incolla")
    time.sleep(0.2)
    scrivi("\x1b[200~echo incollato\n")
    time.sleep(0.2)
    scrivi("ls\n\x1b[201~")
    finisce_con(1)
    if ultimo_modo(ripreso) != b"l":
        fallisce("alla fine il gioco ha lasciato gli incolla segnati")
    if b"incollato" in schermo[ripreso:]:
        fallisce("un incolla segnato, a pezzi lontani, e' arrivato alla shell")
    for prima in ("TERM=dumb ", "TERM= ", "TERM=xterm-256color ", "env -u TERM "):
        inizio = len(schermo)
        altrove = prima == "TERM=xterm-256color "
        scrivi(f"{prima}{programma}{' >uscita.txt' if altrove else ''}; echo stato=$?\n")
        if not (altrove or leggi(10, rb"continuare \. \. \. ")) or not aspetta(grezzo):
            fallisce(f"con {prima}il gioco non e' arrivato all'attesa del tasto")
        time.sleep(0.2)
        scrivi("x")
        if not leggi(10, rb"stato=1[\s\S]*" * (schermo[:inizio].count(b"stato=1") + 1)):
            fallisce("il gioco non e' finito con stato 1")
        if b"2004" in schermo[inizio:] or (altrove and b"2004" in open(os.path.join(cartella, "uscita.txt"), "rb").read()):
            fallisce(f"con {prima}{'e l uscita altrove ' if altrove else ''}il gioco manda le sequenze")
elif caso == "stringa_mai_chiusa":
    # Dopo il tasto una stringa OSC che non si chiude mai, un byte ogni 300 ms: non finisce con
    # il silenzio, come un tasto, ma con il limite dell'attesa, circa 2 s dopo il tasto.
    gioco_in_attesa()
    scrivi("x\x1b]0;")
    inizio = time.monotonic()
    while not leggi(0.3, rb"stato=1") and time.monotonic() - inizio < 10:
        scrivi("a")
    durata = time.monotonic() - inizio
    if not 1.8 <= durata <= 4.5:
        fallisce(f"con una stringa mai chiusa l'attesa e' finita dopo {durata:.1f} s invece di 2")
elif caso == "scritto_durante_il_ritorno":
    # Il prossimo comando scritto mentre il gioco, finita l'attesa, rimette il terminale com'era
    # (una finestra tenuta aperta proprio li'): il ritorno non butta quello che c'e' da leggere,
    # e il comando arriva intero alla shell.
    if finestre is None:
        fallisce("serve la libreria delle finestre")
    avviso = os.path.join(cartella, "avviso")
    gioco_in_attesa(f"IMPICCATO_FINESTRA=prima_del_finale IMPICCATO_AVVISO={avviso} "
                    f"LD_PRELOAD={finestre} ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0 ")
    scrivi("x")
    if not aspetta(lambda: os.path.exists(avviso)):
        fallisce("la finestra non si e' aperta")
    scrivi("echo avanti-$((6*7))\n")
    finisce_con(1)
    if not leggi(5, rb"avanti-42\r\n"):
        fallisce("il comando scritto durante il ritorno al modo di prima e' andato perso")
elif caso == "terminale_fermo_e_sigterm":
    # Un terminale che non prende piu' niente (una connessione ssh bloccata, un emulatore
    # congelato: qui l'uscita fermata con tcflow, come farebbe Ctrl-S con IXON) quando il tasto
    # chiude l'attesa e il gioco deve smettere di segnare gli incolla: SIGTERM lo chiude lo
    # stesso entro un secondo, come promette il manuale.
    gioco_in_attesa("TERM=xterm-256color ")
    gioco = os.tcgetpgrp(terminale)
    schiavo = os.open(os.readlink(f"/proc/{gioco}/fd/1"), os.O_WRONLY | os.O_NOCTTY)
    termios.tcflow(schiavo, termios.TCOOFF)
    scrivi("q")
    time.sleep(0.3)
    try:
        os.kill(gioco, signal.SIGTERM)
    except ProcessLookupError:
        pass
    chiuso = sparito(gioco, 1)
    termios.tcflow(schiavo, termios.TCOON)
    os.close(schiavo)
    if not chiuso:
        fallisce("con il terminale fermo SIGTERM non ha chiuso il gioco entro un secondo")
    finisce_con(128 + signal.SIGTERM)
elif caso == "letture_interrotte":
    # Una lettura del resto che fallisce per un'interruzione (EINTR) o perche' non c'era niente
    # dopo tutto (EAGAIN, un altro lettore dello stesso terminale) non chiude l'attesa: un
    # incolla a pezzi dopo il tasto non arriva alla shell.
    if finestre is None:
        fallisce("serve la libreria delle finestre")
    gioco_in_attesa(f"IMPICCATO_LETTURE_GUASTE=4 LD_PRELOAD={finestre} "
                    "ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0 ")
    time.sleep(0.2)
    scrivi("x")
    time.sleep(0.01)
    scrivi("\x1b[200~echo incollato\n")
    time.sleep(0.05)
    scrivi("ls\n\x1b[201~")
    finisce_con(1)
    time.sleep(0.3)
    scrivi("echo fine-$((6*7))\n")
    if not leggi(5, rb"fine-42\r\n") or b"incollato" in schermo.split(b"stato=1", 1)[1]:
        fallisce("dopo una lettura interrotta l'incolla e' arrivato alla shell")
else:
    fallisce("caso sconosciuto")

os.kill(figlio, signal.SIGKILL)
os.waitpid(figlio, 0)
print(f"{caso}: come deve")
