#!/usr/bin/python3
"""A small GTK 3 window for the accessibility tests.

    access_window.py LOG

Shows a button "Tocar", a ticked check box "Repetir", a disabled ticked check box
"Aleatório" and a text field named "Campo" holding "olá mundo", with the focus on the
button.  Once shown it writes, one line each, "WIDGET X Y WIDTH HEIGHT" (the widget's
rectangle on the screen) for button, repetir, aleatorio and campo, then "ready".
Keys: F5 moves the focus between the button and the field 10037 times, then sets the
title "Inundada"; F7 opens a second window "Segunda janela"; F8 moves the focus 150
times and ends the program at once.
"""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

FLOOD = 10037

log = open(sys.argv[1], "w", encoding="utf-8", buffering=1)
window = Gtk.Window(title="Janela de acesso")
window.set_default_size(400, 220)
window.move(100, 100)
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=8)
window.add(box)
button = Gtk.Button(label="Tocar")
repetir = Gtk.CheckButton(label="Repetir")
repetir.set_active(True)
aleatorio = Gtk.CheckButton(label="Aleatório")
aleatorio.set_active(True)
aleatorio.set_sensitive(False)
campo = Gtk.Entry()
campo.set_text("olá mundo")
campo.get_accessible().set_name("Campo")
for widget in (button, repetir, aleatorio, campo):
    box.pack_start(widget, False, False, 0)
others = []


def rectangle(widget):
    origin = widget.get_window().get_origin()
    allocation = widget.get_allocation()
    # The widgets have no windows of their own: the allocation counts from the
    # toplevel's window.
    return origin.x + allocation.x, origin.y + allocation.y, allocation.width, allocation.height


def report():
    for name, widget in (("button", button), ("repetir", repetir), ("aleatorio", aleatorio),
                         ("campo", campo)):
        log.write("%s %d %d %d %d\n" % ((name,) + rectangle(widget)))
    log.write("ready\n")
    return False


def flood(count):
    for i in range(count):
        (campo if i % 2 == 0 else button).grab_focus()


def on_key(_widget, event):
    if event.keyval == Gdk.KEY_F5:
        flood(FLOOD)
        window.set_title("Inundada")
        log.write("flooded\n")
        return True
    if event.keyval == Gdk.KEY_F7:
        second = Gtk.Window(title="Segunda janela")
        second.add(Gtk.Label(label="Outra"))
        second.show_all()
        others.append(second)
        return True
    if event.keyval == Gdk.KEY_F8:
        flood(150)
        log.write("gone\n")
        log.close()
        sys.stdout.flush()
        # Ends without taking leave of the accessibility bus.
        import os
        os._exit(0)
    return False


window.connect("key-press-event", on_key)
window.connect("destroy", Gtk.main_quit)
window.show_all()
button.grab_focus()
# The rectangles are right once the window manager has placed the window.
GLib.timeout_add(1500, report)
Gtk.main()
