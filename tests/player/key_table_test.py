#!/usr/bin/env python3
"""Every row of the player's key table, one run each: the player plays the first of three
items of a folder, the row's keys are pressed, and what follows in the trace (the MCI
commands, the words said, the click and the beep) is compared with the row.  Status reads
of the position follow real time and are left out.

  key_table_test.py TOCALUME [ROW... | menu]   (--print also shows what each row did)

Each help-menu option (F9, Down to it, Enter) is walked too: it must send what its key
sends.
"""

import concurrent.futures
import fnmatch
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# What every run starts with: the folder "musicas" (a.wav, b.wav, c.wav, 20 s each) typed
# at the prompt; the first item opens and plays.
START = "musicas{Enter}"
OPEN_A = ['mci open "waveaudio!@WORK@/musicas/a.wav" alias musica => 1',
          "mci setaudio musica volume to 1000 => ", "mci setaudio musica on => ",
          "mci set musica speed 1000 => ", "mci status musica length => 20000",
          "mci window musica handle 0 => ", "mci play musica => "]


SHUFFLED_OPEN = 'mci open "waveaudio!@WORK@/musicas/?.wav" alias musica => 1'


def opened(name, x_after_close=True):
    """The commands that start item NAME of the folder (after "close musica")."""
    lines = list(OPEN_A)
    lines[0] = f'mci open "waveaudio!@WORK@/musicas/{name}.wav" alias musica => 1'
    return (["mci close musica => "] if x_after_close else []) + lines


def favourite_missing(n):
    # Digit n with no file programmed: its alias is asked for its position (left out) and,
    # as both position and length are empty, closed; the favourite becomes playing and its
    # empty file is tried as wave audio and as any media; both fail: a click.
    return [f"mci close meusom{n} => ", f'mci open "waveaudio!" alias meusom{n} => ',
            f'mci open "mpegvideo!" alias meusom{n} => ', "click"]


# key name, keys pressed after the start, the trace lines that follow (in order, nothing
# else between them), and why a row is shaped as it is.
ROWS = [
    # Digits: favourite sounds.  Programmed with "!" (favourite 1) they play and stop.
    ("1 programado", "!@WORK@/sino.wav{Enter}1{Wait 50}1",
     ["say Qual arquivo de som para o número 1?", "click", "mci close meusom1 => ",
      'mci open "waveaudio!@WORK@/sino.wav" alias meusom1 => 2',
      "mci status meusom1 length => 10000",
      "mci play meusom1 => ", "mci stop meusom1 => ", "beep", "mci close meusom1 => "]),
] + [(f"{d} sem som", d, favourite_missing(d)) for d in "1234567890"] + [
    (f"{key} programa {n}", f"{key}@WORK@/sino.wav{{Enter}}{n}",
     [f"say Qual arquivo de som para o número {n}?", "click", f"mci close meusom{n} => ",
      f'mci open "waveaudio!@WORK@/sino.wav" alias meusom{n} => 2',
      f"mci status meusom{n} length => 10000", f"mci play meusom{n} => "])
    for key, n in zip("!@#$%&*()_", "1234567890")
] + [
    ("F5", "{F5}",
     ["mci close musica => ", 'mci open "mpegvideo!@WORK@/musicas/a.wav" alias musica => 1',
      "mci setaudio musica volume to 1000 => ", "mci setaudio musica on => ",
      "mci set musica speed 1000 => ", "mci status musica length => 20000",
      "mci play musica => "]),
    # With automatic reopen on, each pass of the loop asks the mode first.
    ("Ctrl+F5", "{Ctrl+F5}{Ctrl+F5}",
     ["tone 800", "mci status musica mode => playing", "tone 100"]),
    (".", ".", ["mci stop musica => ", "mci seek musica to start => "]),
    ("espaço", "{Space}", ["mci status musica mode => playing", "mci pause musica => "]),
    ("Page Down", "{PgDn}", opened("b")),
    ("Page Up", "{PgDn}{PgUp}", opened("b") + opened("a")),
    ("Page Up no primeiro", "{PgUp}", []),
    ("Left", "{Left}", ["mci seek musica to 0 => ", "mci play musica => "]),
    # Five seconds past where the item is: a few milliseconds into it when the key comes.
    ("Right", "{Right}", ["mci seek musica to 50?? => ", "mci play musica => "]),
    ("Tab", "{Tab}", ["mci setaudio musica off => "]),
    ("Q", "Q", ["mci setaudio musica off => "]),
    ("q duas vezes", "qq", ["mci setaudio musica off => ", "mci setaudio musica on => "]),
    ("S", "S", ["say Não disponível. Conteúdo corrente não é online"]),
    ("Up", "{Up}", ["mci setaudio musica left volume to 1000 => ",
                    "mci setaudio musica right volume to 1000 => "]),
    ("Down", "{Down}", ["mci setaudio musica left volume to 980 => ",
                        "mci setaudio musica right volume to 980 => "]),
    ("[", "[", ["mci set musica speed 1020 => "]),
    ("]", "]", ["mci set musica speed 980 => "]),
    ("Ctrl+Up", "{Ctrl+Up}", ["say Distância de avanço e retrocesso é 6 segundos"]),
    ("Ctrl+Down", "{Ctrl+Down}", ["say Distância de avanço e retrocesso é 4 segundos"]),
    ("Ctrl+Down em 1 s", "{Ctrl+Down}{Ctrl+Down}{Ctrl+Down}{Ctrl+Down}{Ctrl+Down}",
     ["say Distância de avanço e retrocesso é 4 segundos",
      "say Distância de avanço e retrocesso é 3 segundos",
      "say Distância de avanço e retrocesso é 2 segundos",
      "say Distância de avanço e retrocesso é 1 segundo",
      "beep", "say Distância de avanço e retrocesso é 1 segundo"]),
    ("Ctrl+Right", "{Ctrl+Right}", ["mci setaudio musica left volume to 980 => "]),
    ("Ctrl+Left", "{Ctrl+Left}", ["mci setaudio musica right volume to 980 => "]),
    ("Home", "{Home}", ["mci stop musica => ", "mci seek musica to start => ",
                        "mci play musica => "]),
    ("End", "{End}", ["mci stop musica => ", "mci play musica from 16000 => "]),
    ("Ctrl+Home", "{Ctrl+End}{Ctrl+Home}", opened("c") + opened("a")),
    ("Ctrl+End", "{Ctrl+End}", opened("c")),
    ("V", "V", ["say Volume 100%"]),
    ("Ctrl+V", "{Ctrl+V}50{Enter}V",
     ["say Informe o volume em porcento.", "mci setaudio musica volume to 500 => ",
      "say Volume 50%"]),
    ("Ctrl+V inválido", "{Ctrl+V}101{Enter}", ["say Informe o volume em porcento.",
                                              "say Valor inválido"]),
    ("B", "B", ["say balanço 50%"]),
    ("Enter", "{Enter}", []),
    ("Ctrl+N", "{Ctrl+N}3{Enter}",
     ["say Qual o número do arquivo a tocar, entre 1 e 3?"] + opened("c")),
    ("Ctrl+N fora", "{Ctrl+N}4{Enter}{Enter}",
     ["say Qual o número do arquivo a tocar, entre 1 e 3?", "say Digite um valor entre 1 e 3.",
      "say Qual o número do arquivo a tocar, entre 1 e 3?"]),
    ("M", "M", ["say Distância de avanço e retrocesso é 5000 milissegundos."]),
    ("Ctrl+Enter", "{Ctrl+Enter}2500{Enter}",
     ["say Informe valor em milissegundos:", "say Distância de avanço e retrocesso é 2500 milissegundos."]),
    ("I", "I00:00:12{Enter}", ["say Entre com um valor no formato hh:mm:ss",
                               "mci stop musica => ", "mci play musica from 12000 => "]),
    ("I errado", "I1:30{Enter}{Enter}", ["say Entre com um valor no formato hh:mm:ss",
                                        "say Especificação de tempo incorreta",
                                        "say Entre com um valor no formato hh:mm:ss"]),
    ("A", "A", ["say a"]),  # a local item without a title tag: its name without ending
    ("Ctrl+A", "{Ctrl+A}", ["say @WORK@/musicas/a.wav"]),
    ("Ctrl+C", "{Ctrl+C}", []),
    ("L", "L", ["say ~/tocalume/temp/lista.m3u"]),  # a folder's list
    ("Ctrl+L", "{Ctrl+L}", []),
    # Nothing has passed yet: only the remaining time is said.
    ("D", "D", ["say 20 segundos faltando."]),
    ("N", "N", ["say 1", "say  de 3"]),
    ("T", "T", ["say 20 segundos"]),
    # The shuffled list's first item is any of the three.
    ("E", "E", ["mci close musica => ", "say Modo aleatório.", SHUFFLED_OPEN] + OPEN_A[1:]),
    ("O", "EO", ["mci close musica => ", "say Modo aleatório.", SHUFFLED_OPEN] + OPEN_A[1:] +
     ["mci close musica => ", "say Modo original."] + OPEN_A),
    ("R", "RR", ["say Repetindo", "say Sem repetir"]),
    ("Ctrl+R", "{Ctrl+R}{Ctrl+R}", ["say Repetindo", "say Sem repetir"]),
    ("P", "P", ["say Velocidade 1000"]),
    ("Ctrl+P", "{Ctrl+P}1500{Enter}P",
     ["say Informe o valor da velocidade do áudio:", "mci set musica speed 1500 => ",
      "say Velocidade 1500"]),
    ("Ctrl+P inválido", "{Ctrl+P}5000{Enter}", ["say Informe o valor da velocidade do áudio:",
                                               "say Valor inválido"]),
    ("U", "UC.WAV{Enter}", ["say Informe o nome ou parte do nome do arquivo a procurar:",
                        "say Encontrado"] + opened("c")),
    ("U ausente", "Uzz{Enter}", ["say Informe o nome ou parte do nome do arquivo a procurar:",
                                 "say Não encontrado"]),
    ("Ctrl+U", "{Ctrl+End}{Ctrl+Home}UB{Enter}{Ctrl+Home}{Ctrl+U}",
     opened("c") + opened("a") +
     ["say Informe o nome ou parte do nome do arquivo a procurar:", "say Encontrado"] +
     opened("b") + opened("a") + ["say Encontrado"] + opened("b")),
    ("F1", "{F1}", None),  # the help file's lines, checked apart
    # Esc closes the item: the close that ends every run, left out of every row.
    ("Esc", "{Esc}", []),
]
# The help menu (F9): option n gives the key of the row named here, and the typed answer
# that row's question takes.  Chosen right after F9, a key is handled by the rows below
# F9, so the digits (options 31 to 40) do nothing there.
MENU = ["espaço", ".", "Ctrl+Left", "Ctrl+Right", "Up", "Down", "Tab", "Left", "Right",
        "Page Up no primeiro", "Page Down", "Home", "End", "Ctrl+Home", "Ctrl+End", "Ctrl+Up",
        "Ctrl+Down", "Ctrl+Enter", "I", "A", "D", "N", "T", "E", "O", "Ctrl+N", "V", "B",
        "Ctrl+V", "Enter"] + [None] * 10 + [f"{k} programa {n}" for k, n in
                                             zip("!@#$%&*()_", "1234567890")] + [
        "F5", "Ctrl+F5", "[", "]", "M", "Ctrl+A", "Ctrl+C", "L", "Ctrl+L", "R", "Ctrl+R", "P",
        "Ctrl+P", "U", "Ctrl+U", "Q", "S", "Esc"]
ANSWERS = {"Ctrl+Enter": "2500{Enter}", "I": "00:00:12{Enter}", "Ctrl+N": "3{Enter}",
           "Ctrl+V": "50{Enter}", "Ctrl+P": "1500{Enter}", "U": "C.WAV{Enter}"}
ANSWERS.update({f"{k} programa {n}": "@WORK@/sino.wav{Enter}"
                for k, n in zip("!@#$%&*()_", "1234567890")})

# Rows that the offline test cannot walk, and why.
OFFLINE = {
    "S online": "saving a stream needs an online item (tests/player/video_salvar)",
    "video e encurtador": "online video and the address shortener need the network "
                          "(tests/player/video_*, titulo_online)",
}


def run_row(tocalume, name, keys):
    with tempfile.TemporaryDirectory(prefix="orvalo-teclas-") as work:
        os.makedirs(os.path.join(work, "musicas"))
        for item in "abc":
            subprocess.run(["sox", "-n", "-r", "8000", "-b", "8", "-c", "1",
                            os.path.join(work, "musicas", f"{item}.wav"), "synth", "20", "sine",
                            "300", "vol", "0.3"], check=True)
        subprocess.run(["sox", "-n", "-r", "8000", "-b", "8", "-c", "1",
                        os.path.join(work, "sino.wav"), "synth", "10", "sine", "900", "vol",
                        "0.3"], check=True)
        os.makedirs(os.path.join(work, "home"))
        # The rows speak of keys: the title said as each item starts is left out.
        os.makedirs(os.path.join(work, "config", "Orvalo"))
        with open(os.path.join(work, "config", "Orvalo", "Orvalo.ini"), "w") as f:
            f.write("[TOCALUME]\r\nANUNCIAFAIXA=N\r\n")
        tail = "{Enter}" if name == "Esc" else "{Esc}{Enter}"
        env = dict(os.environ)
        env.update({
            "ORVALO_DISPLAY": "headless", "ORVALO_AUDIO": "capture",
            "ORVALO_HOME": os.path.join(work, "home"),
            "XDG_CONFIG_HOME": os.path.join(work, "config"),
            "ORVALO_CLOCK": "2024-03-01T10:00:00", "ORVALO_TRACE": os.path.join(work, "trace"),
            "ORVALO_KEYS": (START + keys + tail).replace("@WORK@", work),
        })
        env.pop("ORVALO_AUDIO_CAPTURE", None)
        result = subprocess.run([tocalume], cwd=work, env=env, capture_output=True, timeout=120)
        with open(os.path.join(work, "trace"), encoding="utf-8", errors="replace") as f:
            lines = [line.replace(work, "@WORK@") for line in f.read().splitlines()]
        return result.returncode, lines, work


def after_start(lines):
    """The lines after the first item started, up to the Esc that ends the run, without
    position and title reads and the kinds a row does not speak of."""
    kept = [line for line in lines if line.split(" ", 1)[0] in ("mci", "say", "click", "beep",
                                                                "tone")
            and not (line.startswith("mci status ") and line.endswith(" position => ")
                     or " position => " in line and line.startswith("mci status ")
                     or line.startswith("mci status musica title => "))]
    start = kept.index("mci play musica => ") + 1
    end = len(kept) - 1 - kept[::-1].index("say Informe nome do arquivo, pasta ou url a tocar:")
    body = kept[start:end]
    # The Esc that ends the run closes the item.
    if body and body[-1] == "mci close musica => ":
        body = body[:-1]
    return body


def matches(body, expected):
    """Line by line; "*" and "?" in an expected line stand for any text and any byte."""
    return len(body) == len(expected) and all(
        fnmatch.fnmatchcase(line, want) if ("*" in want or "?" in want) else line == want
        for line, want in zip(body, expected))


def menu_expected(option):
    """The MCI commands that menu option n (from 1) sends: those of its key's row, with
    the answer its question takes; nothing for a digit."""
    name = MENU[option - 1]
    if name is None:
        return "", []
    row = next(r for r in ROWS if r[0] == name)
    expected = [line for line in row[2]
                if line.startswith("mci ") and not line.startswith("mci status musica mode")]
    # Rows of two keys: the menu gives one.  O without random order, Ctrl+Home on the
    # first item and Ctrl+U before any search do nothing; the programming keys only ask
    # the file (the digit that plays it is a key of its own).
    if name in ("O", "Ctrl+Home", "Ctrl+U") or "programa" in name:
        expected = []
    return ANSWERS.get(name, ""), expected


def run_menu(tocalume, option):
    answer, expected = menu_expected(option)
    keys = "{F9}" + "{Down}" * (option - 1) + "{Enter}" + answer
    # Esc leaves the menu; option 68 is Esc itself, which ends the loop.
    name = "Esc" if option == 68 else f"menu {option}"
    status, lines, _ = run_row(tocalume, name, keys + ("" if option == 68 else "{Esc}"))
    try:
        body = [line for line in after_start(lines) if line.startswith("mci ")
                and not line.startswith("mci status musica mode")]
    except ValueError:
        body = None
    return option, keys, status, body, expected


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    tocalume = os.path.abspath(sys.argv[1])
    show = "--print" in sys.argv
    wanted = [a for a in sys.argv[2:] if a != "--print"]
    rows = [row for row in ROWS if not wanted or row[0] in wanted]
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        futures = [(row, pool.submit(run_row, tocalume, row[0], row[1])) for row in rows]
        for (name, keys, expected), future in futures:
            status, lines, _ = future.result()
            try:
                body = after_start(lines)
            except ValueError:
                print(f"{name}: FAILED: the first item did not start (status {status})")
                failed += 1
                continue
            if expected is None:
                help_lines = [line for line in body if line.startswith("say ")]
                ok = status == 0 and len(help_lines) == 68
                if show or not ok:
                    print(f"{name}: {'ok' if ok else 'FAILED'}: {len(help_lines)} help lines said")
                failed += not ok
                continue
            ok = status == 0 and matches(body, expected)
            if show or not ok:
                print(f"{name}: {'ok' if ok else 'FAILED'} (keys {keys}, status {status})")
                if not ok:
                    print("  expected:\n    " + "\n    ".join(expected))
                print("  actual:\n    " + "\n    ".join(body))
            failed += not ok
    if not wanted or "menu" in wanted:
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            results = list(pool.map(lambda n: run_menu(tocalume, n), range(1, 69)))
        for option, keys, status, body, expected in results:
            ok = status == 0 and body is not None and matches(body, expected)
            if show or not ok:
                print(f"menu option {option}: {'ok' if ok else 'FAILED'} (keys {keys})")
                if not ok:
                    print("  expected:\n    " + "\n    ".join(expected))
                print("  actual:\n    " + "\n    ".join(body or ["(no start)"]))
            failed += not ok
    for row, why in OFFLINE.items():
        print(f"{row}: not walked here: {why}")
    menu = 68 if not wanted or "menu" in wanted else 0
    print(f"{len(rows)} rows and {menu} help-menu options walked, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
