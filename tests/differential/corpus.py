"""The differential corpus: headless sessions whose reports, screens and sound logs must come
out byte for byte the same from every build of the program.

Each session is a key script and its command-line options. The fixed parts are written out
below; the random functions are drawn from a generator with a fixed seed, so the corpus is the
same on every machine and in every run.
"""

import random

# A session is a tuple: its name, its command-line options and its key script.


def _report(name):
    return f'F2 "{name}" Enter'


def reproducer():
    """The function whose product A*B lies within 2^-64 of a stored-real halfway point."""
    keys = ('Enter F2 "1.000000000001sin(0.999999999999x)" Enter shot:reproducer.png F4 '
            + _report("reproducer.txt"))
    return [("reproducer", ["--seed", "1"], keys)]


def family():
    """A = 1.00000000000k, B = 0.99999999999j for k, j = 1..9, in all four kinds."""
    sessions = []
    for name in ("sin", "cos", "tg", "ctg"):
        keys = ["Enter"]
        for k in range(1, 10):
            for j in range(1, 10):
                text = f"1.00000000000{k}{name}(0.99999999999{j}x)"
                keys.append(f'F3 F2 "{text}" Enter F4 ' + _report(f"{name}_{k}{j}.txt"))
            keys.append(f"shot:{name}_{k}.png")
        sessions.append((f"family_{name}", ["--seed", "2"], " ".join(keys)))
    return sessions


# B from 10^6 to 4*10^18: the plotter's arguments reach 4*10^19, far past where a processor's
# own reduction of the argument goes wrong.
HUGE_B = ([f"1{'0' * n}" for n in range(6, 19)]
          + ["2000000000000000000", "4000000000000000000", "123456789", "98765432109876",
             "3141592653589793", "271828182845904523", "1234567.5"])


# Past this B the analysis meets its 32-bit limit (5B, B/pi): a run-time failure, tried apart.
LARGEST_ANALYSED_B = 10 ** 8


def huge_b():
    sessions = []
    for name in ("sin", "cos", "tg", "ctg"):
        keys = ["Enter"]
        for i, b in enumerate(HUGE_B):
            for c in ("", "+0.5)"):
                text = f"5{name}({b}x{c or ')'}"
                tag = f"{name}_{i}{'_c' if c else ''}"
                keys.append(f'F3 F2 "{text}" Enter shot:{tag}.png')
                if float(b) <= LARGEST_ANALYSED_B:
                    keys.append("F4 " + _report(f"{tag}.txt"))
        sessions.append((f"huge_{name}", ["--seed", "3"], " ".join(keys)))
    return sessions


def failures():
    """Run-time failures where the arithmetic meets them: the tune, the message and the restart,
    then a second failure that ends the run with its number."""
    cases = {
        # The derivative's coefficient beyond the 32-bit whole-number test.
        "derivative": 'F2 "12345678901sin(x)" Enter F4',
        # 2/B beyond it.
        "period": 'F2 "sin(0.0000000001x)" Enter F4',
        # A row beyond 32 bits.
        "row": 'F2 "100000000sin(x)" Enter',
        # Too large for a stored real.
        "overflow": 'F2 "sin(x+1' + "0" * 39 + ')" Enter',
        # A quotient too large for a stored real.
        "quotient": 'F2 "sin(0.00000000000000000000000000000000000001x)" Enter F4',
        # A row beyond 32 bits beside a pole.
        "tangent": 'F2 "4000000tg(x)" Enter',
    }
    sessions = []
    for name, first in cases.items():
        # Enter closes the message box, Enter the about box of the restart; then the second.
        keys = f'Enter {first} Enter Enter F2 "100000000cos(x)" Enter'
        sessions.append((f"failure_{name}", ["--seed", "4"], keys))
    return sessions


def demo():
    """The demo's random functions, drawn slowly until a key."""
    return [(f"demo_{seed}", ["--seed", str(seed)],
             "Enter F5 wait:20000 shot:demo.png wait:1 Esc") for seed in (1, 77, 4242)]


def _number(rng, low_exponent, high_exponent, digits_max):
    """A decimal of up to digits_max significant digits, its magnitude 10^low .. 10^high."""
    digits = rng.randint(1, digits_max)
    mantissa = str(rng.randint(10 ** (digits - 1), 10 ** digits - 1))
    point = rng.randint(low_exponent, high_exponent) + 1  # digits before the point
    if point <= 0:
        text = "0." + "0" * -point + mantissa
    elif point >= digits:
        text = mantissa + "0" * (point - digits)
    else:
        text = mantissa[:point] + "." + mantissa[point:]
    if "." in text:
        text = text.rstrip("0").rstrip(".") or "0"
    return text


# Keys the analysis window ignores (all but Esc, F2 and the quit keys).
IGNORED_KEYS = ["Up", "Down", "Left", "Right", "Home", "End", "PgUp", "PgDn", "Tab", "Space",
                "Enter", "Backspace", "Ins", "Del", "F1", "F3", "F4", "F5", "F6", "F9",
                '"q"', '"7"', '"-"', "Shift-F1", "Ctrl-A", "Alt-F2"]


def random_function(rng):
    name = rng.choice(["sin", "cos", "tg", "ctg", "SIN", "COS", "TG", "CTG", "Sin", "Ctg"])
    a = _number(rng, -4, 4, 12)
    b = _number(rng, -5, 3, 12)
    c = _number(rng, -3, 2, 12)
    a_sign = rng.choice(["", "", "-"])
    b_sign = rng.choice(["", "", "-"])
    form = rng.randrange(6)
    if form == 0:
        a_text = ""  # A defaults to 1
    else:
        a_text = a_sign + a
    c_text = "" if form == 1 else rng.choice(["+", "-"]) + c
    prefix = rng.choice(["", "", "y=", "Y = "])
    spaced = rng.random() < 0.2
    x = rng.choice(["x", "X"])
    if c_text:
        body = f"({b_sign}{b}{x}{' ' if spaced else ''}{c_text})"
    else:
        body = f"({b_sign}{b}{x})"
    return f"{prefix}{a_text}{' ' if spaced else ''}{name}{body}"


def random_sessions(count=10000, per_session=250, seed=20240611):
    rng = random.Random(seed)
    sessions = []
    made = 0
    index = 0
    while made < count:
        keys = ["Enter"]
        for n in range(min(per_session, count - made)):
            text = random_function(rng)
            ignored = " ".join(rng.choice(IGNORED_KEYS) for _ in range(rng.randrange(3)))
            keys.append(f'F2 "{text}" Enter F4 {ignored} ' + _report(f"r{made + n:05d}.txt"))
            if n % 10 == 9:
                keys.append(f"shot:s{made + n:05d}.png F3")
        made += min(per_session, count - made)
        sessions.append((f"random_{index:02d}", ["--seed", str(100 + index)], " ".join(keys)))
        index += 1
    return sessions


def all_sessions():
    """Every session, each leaving its sound log and its last screen too."""
    sessions = []
    for name, options, keys in (reproducer() + family() + huge_b() + failures() + demo()
                                + random_sessions()):
        if "--sound-log" not in options:
            options = options + ["--sound-log", "sound.log"]
        if "--screenshot" not in options:
            options = options + ["--screenshot", "end.png"]
        sessions.append((name, options, keys))
    return sessions
