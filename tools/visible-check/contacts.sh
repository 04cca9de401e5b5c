# Shared by the walks of the contacts module (sourced after lib.sh, never run): the mail service
# program beside the mail sink, rows read from the SQLite file, and a person's viewer given an
# e-mail address.

database="$home/Library/SQLite/Databases/Tessarine"

# The mail sink and the mail service handing it every mail, both on free ports; the program's
# settings name the service. Mails arrive in $home/sink.
start_mail_sink() {
    /usr/bin/python3 tools/mail-sink.py --folder "$home/sink" --port-file "$home/sink.port" >>"$log" 2>&1 &
    sink=$!
    port_written() { [[ -s $1 ]]; }
    wait_until "the mail sink did not start" port_written "$home/sink.port"
    "$build_dir/bin/MailService" --folder "$home/mail-service" --port 0 --port-file "$home/mail.port" \
        --smtp "127.0.0.1:$(cat "$home/sink.port")" >>"$log" 2>&1 &
    service=$!
    wait_until "the mail service did not start" port_written "$home/mail.port"
    trap 'kill $sink $service 2>/dev/null; cleanup' EXIT
    cat >"$home/SRUserDefaults_Tessarine" <<SETTINGS
{ MailService_Host = "127.0.0.1"; MailService_Port = "$(cat "$home/mail.port")"; }
SETTINGS
}
mails_at_sink() { [[ $(compgen -G "$home/sink/*.rcpt" | wc -l) -eq $1 ]]; }

# The rows of a class of the contacts module ("Event:Meeting" for the rows of a subclass), the
# values of the named properties (or "user.username", the user's name) divided by "|", sorted,
# divided by ";" (the SQLite file read directly).
stored_rows() {
    python3 - "$database" "$@" 2>/dev/null <<'PYTHON'
import sqlite3, sys
file = sqlite3.connect(f"file:{sys.argv[1]}?mode=ro", uri=True, timeout=0.5)
(owner, _, subclass), names = sys.argv[2].partition(":"), sys.argv[3:]
class_id = lambda name: file.execute("SELECT TXCLASSID FROM TXCLASS WHERE IDENTIFICATION = ?", (f"Contacts.{name}",)).fetchone()[0]
column = lambda name: "A%d" % file.execute("SELECT TXPROPERTYID FROM TXPROPERTY WHERE IDENTIFICATION = ?", (f"Contacts.{owner}.{name}",)).fetchone()
def value(row, name):
    if name != "user.username":
        return row[name]
    key = next((name for (name, primary) in file.execute("SELECT name, pk FROM pragma_table_info('META_USERS')") if primary), "rowid")
    found = file.execute(f"SELECT USER_NAME FROM META_USERS WHERE {key} = ?", (row[name],)).fetchone() if row[name] else None
    return found[0] if found else None
wanted = {name: column(name.split(".")[0]) for name in names}
query = f"SELECT {', '.join(wanted.values())} FROM C{class_id(owner)}" + (f" WHERE TXCLASSID = {class_id(subclass)}" if subclass else "")
rows = [dict(zip(wanted, row)) for row in file.execute(query)]
print(";".join(sorted("|".join(str(value(row, name)) for name in names) for row in rows)))
PYTHON
}
stored() { [[ $(stored_rows "${@:2}") == "$1" ]]; }

# Forms → Contacts → the n-th form, from the window's menu bar; sets form and its inside's corner.
open_contacts_form() {
    local forms_menu contacts_menu
    forms_menu=$(open_menu "$1" 4)
    choose_item "$forms_menu" 2
    contacts_menu=$(menu_number 2)
    choose_item "$contacts_menu" "$2"
    form=$(window_titled "Contacts $3")
    read -r x y w h < <(geometry "$form")
}
at() { click_at $((x + $1)) $((y + $2)); sleep 0.2; }
type_into() { at "$1" "$2"; xdotool key ctrl+a BackSpace; [[ -z $3 ]] || xdotool type --delay 40 "$3"; }

# The viewer of that title, moved to a place of its own; sets viewer and its inside's corner.
take_viewer() {
    viewer=$(window_titled "$1")
    xdotool windowmove --sync "$viewer" "$2" "$3"
    sleep 0.5
    read -r vx vy vw vh < <(geometry "$viewer")
}
# The form that opened a viewer may come back in front of it under load: the viewer is asked to
# the front before each click meant for it.
in_viewer() { xdotool windowactivate --sync "$viewer" 2>/dev/null || true; click_at $((vx + $1)) $((vy + $2)); sleep 0.3; }

# The person of the row (its y from the corner of the Persons form, at $persons with its corner at
# x and y) gets the e-mail address: its viewer opened by a Shift-Control double click on the row;
# on the Telecommunications page (the second of the four tabs the viewer centres) New, the address
# typed into the new row's cell, the first kind chosen in the pop-up below the list; Save; the
# viewer closed.
give_address() {
    local row_y=$1 name=$2 address=$3 picture="$build_dir/tessarine-$(basename "$0")-address.png"
    xdotool windowactivate --sync "$persons" 2>/dev/null || true
    xdotool mousemove $((x + 20)) $((y + row_y)) click 1 sleep 0.2 keydown shift keydown ctrl click --repeat 2 --delay 80 1 keyup ctrl keyup shift
    take_viewer "$name" 200 40
    # The page is shown when the list's header reads "Address" where the Remarks page has a blank.
    telecoms_shown() { in_viewer 264 219; sleep 0.3; shot "$picture"; (($(darkest "$picture" $((vx + 145)) $((vy + 243)) 60 14) < 100)); }
    wait_until "the Telecommunications page of $name did not show" telecoms_shown
    in_viewer 393 514
    in_viewer 260 268
    xdotool click --repeat 2 --delay 80 1
    sleep 0.3
    xdotool key ctrl+a BackSpace
    xdotool type --delay 40 "$address"
    xdotool key Return
    sleep 0.3
    in_viewer 210 514
    sleep 0.5
    in_viewer 210 513
    sleep 0.3
    shot "$picture"
    in_viewer 45 557
    address_stored() { [[ $(stored_rows Telecommunication address) == *"$1"* ]]; }
    wait_until "the address of $name was not saved: $(stored_rows Telecommunication address)" address_stored "$address"
    xdotool windowactivate --sync "$viewer" key alt+F4
    viewer_gone() { [[ -z $(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null) ]]; }
    wait_until "the viewer of $name did not close" viewer_gone
}
