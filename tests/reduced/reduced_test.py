#!/usr/bin/env python3
"""tocalume-reduzido, the player on the reduced support library, against the full player.

A copy of tocalume-reduzido runs from a folder layout of its own (bin/ and etc/orvalo/,
with no share/orvalo beside it), so a run that finds no configuration cannot open its
voice and says so, and a run that finds one shows the player's first prompt.

    reduced_test.py TOCALUME_REDUZIDO TOCALUME DATA_FOLDER
"""
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
import wave

reduced, full, data = (os.path.abspath(a) for a in sys.argv[1:4])
failures = []
PROMPT = 'Informe nome do arquivo, pasta ou url a tocar:'
VOICE_ERROR = 'Erro de inicialização'


def fail(message):
    failures.append(message)
    print('FAIL:', message)


work = tempfile.mkdtemp()
install = os.path.join(work, 'inst')
etc = os.path.join(install, 'etc', 'orvalo')
start = os.path.join(work, 'start')
user = os.path.join(work, 'user')
home = os.path.join(work, 'home')
os.makedirs(os.path.join(install, 'bin'))
copy = os.path.join(install, 'bin', 'tocalume-reduzido')
shutil.copy2(reduced, copy)


def ini(extra='', difones=None):
    """A configuration naming the build's voice data, with extra sections after it."""
    text = '[TRADUTOR]\nDIRLETRAS=%s/letras\nDIRDIFONES=%s\n%s' % (
        data, difones or data + '/difones', extra)
    return text.replace('\n', '\r\n')


GOOD = ini()
BAD = ini(difones='/pasta/que/nao/existe')


def fresh(start_file=None, install_file=None, user_file=None, install_name='Orvalo.ini'):
    for folder in (etc, start, user, home):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    if start_file is not None:
        write(os.path.join(start, 'ORVALO.INI'), start_file)
    if install_file is not None:
        write(os.path.join(etc, install_name), install_file)
    if user_file is not None:
        os.makedirs(os.path.join(user, 'Orvalo'))
        write(os.path.join(user, 'Orvalo', 'Orvalo.ini'), user_file)


def write(path, text):
    with open(path, 'wb') as f:
        f.write(text.encode('cp1252'))


def environment(**extra):
    env = {k: v for k, v in os.environ.items()
           if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'ORVALO_DISPLAY', 'ORVALO_KEYS',
                        'ORVALO_POWER_SUPPLY', 'COLORTERM')}
    env.update(ORVALO_AUDIO='capture', ORVALO_HOME=home, XDG_CONFIG_HOME=user,
               ORVALO_TRACE=os.path.join(work, 'trace'))
    env.update(extra)
    return env


def run(program, keys='{Esc}', **extra):
    """Runs the player headless in the start folder; returns screen, trace and the
    number of bytes of sound captured."""
    for name in ('screen', 'trace', 'capture.wav'):
        if os.path.exists(os.path.join(work, name)):
            os.remove(os.path.join(work, name))
    env = environment(ORVALO_DISPLAY='headless', ORVALO_KEYS=keys,
                      ORVALO_SCREEN=os.path.join(work, 'screen'),
                      ORVALO_AUDIO_CAPTURE=os.path.join(work, 'capture.wav'), **extra)
    subprocess.run([program], cwd=start, env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120)
    texts = []
    for name in ('screen', 'trace'):
        path = os.path.join(work, name)
        texts.append(open(path, encoding='utf-8').read() if os.path.exists(path) else '')
    capture = os.path.join(work, 'capture.wav')
    sound = os.path.getsize(capture) - 44 if os.path.exists(capture) else 0
    return texts[0], texts[1], sound


def opened(screen):
    if PROMPT in screen:
        return True
    if VOICE_ERROR in screen:
        return False
    return None


# Where the configuration is found.
cases = [
    ('no file anywhere: the voice has no data', dict(), False),
    ('only in the start folder: found', dict(start_file=GOOD), True),
    ('only in the installation folder, named in another letter case: found',
     dict(install_file=GOOD), True),
    ('in both, the installation folder first', dict(install_file=GOOD, start_file=BAD), True),
    ('in both, the installation folder first even when its folders are wrong',
     dict(install_file=BAD, start_file=GOOD), False),
    ('a per-user file is not read', dict(user_file=GOOD), False),
]
for title, files, expected in cases:
    fresh(**files)
    screen, _, _ = run(copy)
    if opened(screen) != expected:
        fail('%s: expected %s, screen:\n%s' % (title, 'the prompt' if expected else
                                                VOICE_ERROR, screen.strip()))

# "@" values: the Marela voice speaks only when [MARELATTS] DIR names its language files,
# so a "synth" line in the trace shows where "@" led.
if shutil.which('mbrola') and os.path.exists('/usr/share/mbrola/br4/br4'):
    marela = '[TRADUTOR]\nSAPI=SIM\n[SERVFALA]\nTIPOSAPI=3\n[MARELATTS]\nDIR=%s\n[ORVALO]\nPGMORVALO=%s\n'
    pgm = os.path.join(work, 'pgm')
    at_cases = [
        ('"@\\" is the start folder', '@\\marela', '', [start], True),
        ('"@/" is the start folder', '@/marela', '', [start], True),
        ('a leading "@" is the start folder, as written', '@marela', '', [], True),
        ('"@\\" names nothing else', '@\\nada', '', [start], False),
        ('"@\\" is PGMORVALO when set', '@\\marela', pgm, [pgm], True),
        ('PGMORVALO beginning with "@" gives the start folder', '@\\marela', '@x', [start], True),
    ]
    for title, folder, pgm_value, links, expected in at_cases:
        fresh(start_file=ini(marela % (folder, pgm_value)))
        os.makedirs(pgm, exist_ok=True)
        for parent in (start, pgm):
            if os.path.lexists(os.path.join(parent, 'marela')):
                os.remove(os.path.join(parent, 'marela'))
        for parent in links:
            os.symlink(data + '/marela', os.path.join(parent, 'marela'))
        # "@marela" with the start folder in front of it.
        if os.path.lexists(start + 'marela'):
            os.remove(start + 'marela')
        if folder == '@marela':
            os.symlink(data + '/marela', start + 'marela')
        screen, trace, _ = run(copy)
        spoke = re.search(r'^synth ', trace, re.M) is not None
        if opened(screen) is not True or spoke != expected:
            fail('%s: Marela %s, trace:\n%s' % (title, 'silent' if expected else 'spoke', trace))
    # The full player reads "@\" as its own folder, where there is no marela/.
    fresh(user_file=ini(marela % ('@\\marela', '')))
    os.symlink(data + '/marela', os.path.join(start, 'marela'))
    _, trace, _ = run(full)
    if re.search(r'^synth ', trace, re.M):
        fail('the full player took "@\\" as the start folder')
else:
    print('"@" cases skipped: mbrola or its br4 voice is not installed')

# Ctrl+F11 in a field: the full player reports the battery, the reduced one does nothing.
power = os.path.join(work, 'power')
os.makedirs(os.path.join(power, 'BAT0'))
os.makedirs(os.path.join(power, 'AC'))
for name, value in (('BAT0/type', 'Battery'), ('BAT0/capacity', '57'), ('AC/type', 'Mains'),
                    ('AC/online', '1')):
    with open(os.path.join(power, name), 'w') as f:
        f.write(value + '\n')
fresh(start_file=GOOD, user_file=GOOD)
_, trace, _ = run(copy, '{Ctrl+F11}{Esc}', ORVALO_POWER_SUPPLY=power)
if '57' in trace:
    fail('the reduced player reported the battery:\n' + trace)
_, trace, _ = run(full, '{Ctrl+F11}{Esc}', ORVALO_POWER_SUPPLY=power)
if 'say 57%' not in trace:
    fail('the full player did not report the battery (the test shows nothing):\n' + trace)

# CORTAFALA with rapido/ twins: the sound a typed letter adds to the session, once the
# prompt has been spoken whole.
twins = os.path.join(work, 'letras-gemeas')
plain = os.path.join(work, 'letras-simples')
shutil.copytree(data + '/letras', twins)
shutil.copytree(data + '/letras', plain, ignore=shutil.ignore_patterns('rapido'))
# A twin far shorter than the plain recording, so taking it shows plainly.
with wave.open(os.path.join(twins, 'rapido', '_97.wav'), 'wb') as twin:
    twin.setnchannels(1)
    twin.setsampwidth(1)
    twin.setframerate(11025)
    twin.writeframes(bytes([128, 160, 128, 96]) * 75)


def letter_sound(program, letters, cut='SIM'):
    text = ('[TRADUTOR]\nVELOCIDADE=5\nDIRLETRAS=%s\nDIRDIFONES=%s/difones\n'
            '[SINTETIZADOR]\nCORTAFALA5=%s\n' % (letters, data, cut)).replace('\n', '\r\n')
    fresh(start_file=text, user_file=text)
    with_letter = run(program, '{Wait 1000}a{Wait 300}{Esc}')
    without = run(program, '{Wait 1000}{Wait 300}{Esc}')
    if opened(with_letter[0]) is not True or 'wav _97.wav' not in with_letter[1]:
        fail('%s with %s: the letter was not played:\n%s' % (program, letters, with_letter[1]))
    return with_letter[2] - without[2]


reduced_twins = letter_sound(copy, twins)
reduced_plain = letter_sound(copy, plain)
reduced_uncut = letter_sound(copy, twins, 'NAO')
full_twins = letter_sound(full, twins)
full_plain = letter_sound(full, plain)
print('sound of the letter a in bytes of capture: reduced %d (twin present), %d (no twin), '
      '%d (not cut); full %d (twin), %d (no twin)' % (
          reduced_twins, reduced_plain, reduced_uncut, full_twins, full_plain))
if reduced_twins != reduced_plain or reduced_twins != full_plain:
    fail('the reduced player did not play the plain file cut, as the full one does without '
         'a twin')
if not 0 < reduced_twins < reduced_uncut:
    fail('the plain file was not cut')
if not 0 < full_twins < full_plain / 2:
    fail('the full player did not take the twin (the test shows nothing)')

# [BAIXAVISAO]: on a terminal the magnifier's line shows in its own colours.  The reduced
# player draws the same colours with and without the section; the full one does not.


def terminal_colours(program, low_vision):
    text = GOOD + ('[BAIXAVISAO]\r\nAMPLIACAO=3\r\nCORFUNDO=13\r\nCORLETRA=11\r\n'
                   if low_vision else '')
    fresh(start_file=text, user_file=text)
    env = environment(TERM='xterm', ORVALO_DISPLAY='terminal', ORVALO_AUDIO='null')
    pid, master = pty.fork()
    if pid == 0:
        os.chdir(start)
        os.execve(program, [program], env)
    seen = b''

    def read_for(seconds, needle=None):
        nonlocal seen
        deadline = time.time() + seconds
        while time.time() < deadline and (needle is None or needle not in seen):
            ready, _, _ = select.select([master], [], [], 0.1)
            if ready:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    return
                if not chunk:
                    return
                seen += chunk

    read_for(20, PROMPT.encode('utf-8'))
    os.write(master, b'ab')
    read_for(1.5)
    os.write(master, b'\x1b\x13')  # Ctrl+Alt+S
    read_for(5)
    try:
        os.kill(pid, 9)
    except ProcessLookupError:
        pass
    os.waitpid(pid, 0)
    os.close(master)
    if PROMPT.encode('utf-8') not in seen:
        fail('%s on a terminal: no prompt' % program)
    return set(re.findall(rb'\x1b\[[0-9;]*m', seen))


if terminal_colours(copy, True) != terminal_colours(copy, False):
    fail('the reduced player drew the magnifier of [BAIXAVISAO]')
if terminal_colours(full, True) == terminal_colours(full, False):
    fail('the full player drew no magnifier (the test shows nothing)')

shutil.rmtree(work, ignore_errors=True)
print('%d failures' % len(failures))
sys.exit(1 if failures else 0)
