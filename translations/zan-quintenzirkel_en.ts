<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de_DE">
<context>
    <name>ChordWords</name>
    <message>
        <source>%1-Dur-Dreiklang</source>
        <translation>%2 major triad</translation>
    </message>
    <message>
        <source>%1-Moll-Dreiklang</source>
        <translation>%2 minor triad</translation>
    </message>
    <message>
        <source>verminderter Dreiklang auf %2</source>
        <translation>diminished triad on %2</translation>
    </message>
    <message>
        <source>übermäßiger Dreiklang auf %2</source>
        <translation>augmented triad on %2</translation>
    </message>
    <message>
        <source>sus2-Akkord auf %2 (Sekunde statt Terz)</source>
        <translation>sus2 chord on %2 (second instead of third)</translation>
    </message>
    <message>
        <source>sus4-Akkord auf %2 (Quarte statt Terz)</source>
        <translation>sus4 chord on %2 (fourth instead of third)</translation>
    </message>
    <message>
        <source>Powerchord auf %2 (Grundton und Quinte)</source>
        <translation>power chord on %2 (root and fifth)</translation>
    </message>
    <message>
        <source>Dominantseptakkord auf %2</source>
        <translation>dominant seventh chord on %2</translation>
    </message>
    <message>
        <source>%1-Dur-Septakkord mit großer Septime</source>
        <translation>%2 major seventh chord</translation>
    </message>
    <message>
        <source>%1-Moll-Septakkord</source>
        <translation>%2 minor seventh chord</translation>
    </message>
    <message>
        <source>halbverminderter Septakkord auf %2</source>
        <translation>half-diminished seventh chord on %2</translation>
    </message>
    <message>
        <source>verminderter Septakkord auf %2</source>
        <translation>diminished seventh chord on %2</translation>
    </message>
    <message>
        <source>%1-Moll-Septakkord mit großer Septime</source>
        <translation>%2 minor chord with major seventh</translation>
    </message>
    <message>
        <source>Dominantseptakkord auf %2 mit Quarte statt Terz</source>
        <translation>dominant seventh chord on %2 with fourth instead of third</translation>
    </message>
    <message>
        <source>%1-Dur-Dreiklang mit großer Sexte</source>
        <translation>%2 major triad with major sixth</translation>
    </message>
    <message>
        <source>%1-Moll-Dreiklang mit großer Sexte</source>
        <translation>%2 minor triad with major sixth</translation>
    </message>
    <message>
        <source>%1-Dur-Dreiklang mit None</source>
        <translation>%2 major triad with added ninth</translation>
    </message>
    <message>
        <source>%1-Moll-Dreiklang mit None</source>
        <translation>%2 minor triad with added ninth</translation>
    </message>
    <message>
        <source>Dominantseptnonakkord auf %2</source>
        <translation>dominant ninth chord on %2</translation>
    </message>
    <message>
        <source>%1-Dur-Septnonakkord mit großer Septime</source>
        <translation>%2 major ninth chord</translation>
    </message>
    <message>
        <source>%1-Moll-Septnonakkord</source>
        <translation>%2 minor ninth chord</translation>
    </message>
    <message>
        <source>Oktave</source>
        <translation>octave</translation>
    </message>
    <message>
        <source>kleine Sekunde</source>
        <translation>minor second</translation>
    </message>
    <message>
        <source>große Sekunde</source>
        <translation>major second</translation>
    </message>
    <message>
        <source>kleine Terz</source>
        <translation>minor third</translation>
    </message>
    <message>
        <source>große Terz</source>
        <translation>major third</translation>
    </message>
    <message>
        <source>reine Quarte</source>
        <translation>perfect fourth</translation>
    </message>
    <message>
        <source>Tritonus</source>
        <translation>tritone</translation>
    </message>
    <message>
        <source>reine Quinte</source>
        <translation>perfect fifth</translation>
    </message>
    <message>
        <source>kleine Sexte</source>
        <translation>minor sixth</translation>
    </message>
    <message>
        <source>große Sexte</source>
        <translation>major sixth</translation>
    </message>
    <message>
        <source>kleine Septime</source>
        <translation>minor seventh</translation>
    </message>
    <message>
        <source>große Septime</source>
        <translation>major seventh</translation>
    </message>
    <message>
        <source>, erste Umkehrung</source>
        <translation>, first inversion</translation>
    </message>
    <message>
        <source>, zweite Umkehrung</source>
        <translation>, second inversion</translation>
    </message>
    <message>
        <source>, dritte Umkehrung</source>
        <translation>, third inversion</translation>
    </message>
    <message>
        <source>Ton %1</source>
        <translation>note %1</translation>
    </message>
    <message>
        <source>%1 und %2: %3</source>
        <translation>%1 and %2: %3</translation>
    </message>
    <message>
        <source>, ohne Quinte</source>
        <translation>, without fifth</translation>
    </message>
    <message>
        <source>, %1 im Bass</source>
        <translation>, %1 in the bass</translation>
    </message>
</context>
<context>
    <name>FileErrors</name>
    <message>
        <source>Der Datenträger ist voll.</source>
        <translation>The disk is full.</translation>
    </message>
    <message>
        <source>Der Speicherplatz des Benutzers ist erschöpft.</source>
        <translation>The user&apos;s disk quota is used up.</translation>
    </message>
    <message>
        <source>Die Datei wäre zu groß.</source>
        <translation>The file would be too large.</translation>
    </message>
    <message>
        <source>Der Zugriff wurde verweigert.</source>
        <translation>Access was denied.</translation>
    </message>
    <message>
        <source>Die Datei oder das Verzeichnis ist gesperrt.</source>
        <translation>The file or the folder is locked.</translation>
    </message>
    <message>
        <source>Der Datenträger ist schreibgeschützt.</source>
        <translation>The disk is read-only.</translation>
    </message>
    <message>
        <source>An dieser Stelle steht ein Verzeichnis.</source>
        <translation>A folder stands in its place.</translation>
    </message>
    <message>
        <source>Ein Teil des Pfades ist kein Verzeichnis.</source>
        <translation>A part of the path is not a folder.</translation>
    </message>
    <message>
        <source>Das Verzeichnis fehlt.</source>
        <translation>The folder is missing.</translation>
    </message>
    <message>
        <source>Ein Ein-/Ausgabefehler ist aufgetreten.</source>
        <translation>An input/output error occurred.</translation>
    </message>
    <message>
        <source>Fehler %1 (%2).</source>
        <translation>Error %1 (%2).</translation>
    </message>
</context>
<context>
    <name>Harmony</name>
    <message>
        <source>T</source>
        <translation>T</translation>
    </message>
    <message>
        <source>Tonika</source>
        <translation>tonic</translation>
    </message>
    <message>
        <source>erste Stufe</source>
        <translation>first degree</translation>
    </message>
    <message>
        <source>Sp</source>
        <translation>Sr</translation>
    </message>
    <message>
        <source>Subdominantparallele</source>
        <translation>subdominant relative</translation>
    </message>
    <message>
        <source>zweite Stufe</source>
        <translation>second degree</translation>
    </message>
    <message>
        <source>Dp</source>
        <translation>Dr</translation>
    </message>
    <message>
        <source>Dominantparallele</source>
        <translation>dominant relative</translation>
    </message>
    <message>
        <source>dritte Stufe</source>
        <translation>third degree</translation>
    </message>
    <message>
        <source>S</source>
        <translation>S</translation>
    </message>
    <message>
        <source>Subdominante</source>
        <translation>subdominant</translation>
    </message>
    <message>
        <source>vierte Stufe</source>
        <translation>fourth degree</translation>
    </message>
    <message>
        <source>D</source>
        <translation>D</translation>
    </message>
    <message>
        <source>Dominante</source>
        <translation>dominant</translation>
    </message>
    <message>
        <source>fünfte Stufe</source>
        <translation>fifth degree</translation>
    </message>
    <message>
        <source>Tp</source>
        <translation>Tr</translation>
    </message>
    <message>
        <source>Tonikaparallele</source>
        <translation>tonic relative</translation>
    </message>
    <message>
        <source>sechste Stufe</source>
        <translation>sixth degree</translation>
    </message>
    <message>
        <source>D̸</source>
        <translation>D̸</translation>
    </message>
    <message>
        <source>verkürzter Dominantseptakkord</source>
        <translation>incomplete dominant seventh chord</translation>
    </message>
    <message>
        <source>siebte Stufe</source>
        <translation>seventh degree</translation>
    </message>
    <message>
        <source>D7</source>
        <translation>D7</translation>
    </message>
    <message>
        <source>Dominantseptakkord</source>
        <translation>dominant seventh chord</translation>
    </message>
    <message>
        <source>D9</source>
        <translation>D9</translation>
    </message>
    <message>
        <source>Dominantseptnonakkord</source>
        <translation>dominant ninth chord</translation>
    </message>
    <message>
        <source>verkürzter Dominantseptnonakkord</source>
        <translation>incomplete dominant ninth chord</translation>
    </message>
    <message>
        <source>V%1/%2 · (D%1) → %3</source>
        <translation>V%1/%2 · (D%1) → %3</translation>
    </message>
    <message>
        <source>Zwischendominante zur %1 (%2)</source>
        <translation>secondary dominant of the %1 (%2)</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>; in %1-Dur: %2</source>
        <translation>; in %1 major: %2</translation>
    </message>
    <message>
        <source>D̸9</source>
        <translation>D̸9</translation>
    </message>
</context>
<context>
    <name>InfoTexts</name>
    <message>
        <source>Dieses Programm ist Freeware und darf kostenlos benutzt werden.</source>
        <translation>This program is freeware and may be used free of charge.</translation>
    </message>
    <message>
        <source>
ZAN Quintenzirkel Version 1.0

%1
%2

Weitere Free- und Sharewaretools erhalten Sie bei :

  %3
  %4
  %5

  http://www.%6
  E-Mail : %7</source>
        <translation>
ZAN Circle of Fifths Version 1.0

%1
%2

More freeware and shareware tools are available from:

  %3
  %4
  %5

  http://www.%6
  E-mail: %7</translation>
    </message>
    <message>
        <source>Anmerkung zu # und # + b

  # + b bietet die normale Berechnung.

  # bietet eine vereinfachte Ansicht.
(Für alle, denen b&apos;s zu komliziert sind)
Hier wird, bis auf den Ton &apos;B&apos;, immer 
der erhöte Wert (#) angegeben. </source>
        <translation>A note on # and # + b

  # + b gives the usual spelling.

  # gives a simplified view.
(For all who find flats too complicated)
Here, except for the note &apos;B♭&apos;, the 
raised name (#) is always given. </translation>
    </message>
    <message>
        <source>  Sie können das Midi Piano mit der Tastatur bedienen.

  Der tiefste Ton ist ein C und liegt auf der Taste &apos;&lt;&apos;, D liegt auf &apos;Y&apos; usw. Die schwarzen Tasten liegen in der Tastenreihe darüber, beginnend mit &apos;A&apos;, das dem Ton Cis entspricht. Dieses System läuft bis zur Taste &apos;-&apos;, die dem Ton F zugeordnet ist. Mit diesem Ton läuft es weiter auf der Taste &apos;Q&apos;, die &apos;2&apos; ist das Fis, usw. bis zur Taste &apos;+&apos;, die wieder ein &apos;C&apos; ist.

  Die Kombination mit der Steuerungstaste erhöht den Ton um 2 Oktaven, mit der Alttaste spielen Sie 2 Oktaven tiefer. Die Kombination mit der Umschalttaste läßt den Ton ausklingen.

  Die Funktionen der Schieberegler finden Sie im Zahlenblock der Tastatur : Volumen (2 &amp; 8), Midi Kanal (1 &amp; 7), Pan. (4 &amp; 6), Oktaven (3 &amp; 9). Die Instrumente können Sie mit den Tasten &apos;+&apos; bzw. &apos;-&apos; umschalten, und mit den Tasten &apos;F2&apos; bis &apos;F12&apos; vorauswählen.

  Achtung ! Wenn die Instrumentenauswahlliste den Focus hat, sind die Tastaturfunktionen nicht aktiv.

  Falls Sie Schlagzeug spielen möchten, so wählen Sie bitte den Midikanal 10.</source>
        <translation>  You can play the Midi Piano with the computer keyboard.

  The lowest note is a C and lies on the key &apos;&lt;&apos;, D lies on &apos;Y&apos; and so on (the keys as a German keyboard names them). The black keys lie in the row of keys above, beginning with &apos;A&apos;, which is the note C♯. This pattern runs up to the key &apos;-&apos;, which plays the note F. From that note it goes on at the key &apos;Q&apos;; the &apos;2&apos; is the F♯, and so on up to the key &apos;+&apos;, which is a &apos;C&apos; again.

  Together with the Ctrl key a note sounds 2 octaves higher; with the Alt key you play 2 octaves lower. Together with the Shift key the note rings on.

  The functions of the sliders are on the numeric keypad: volume (2 &amp; 8), MIDI channel (1 &amp; 7), pan (4 &amp; 6), octaves (3 &amp; 9). You can switch the instruments with the keys &apos;+&apos; and &apos;-&apos;, and preselect them with the keys &apos;F2&apos; to &apos;F12&apos;.

  Attention! While the instrument list has the focus, the keyboard functions are not active.

  If you want to play drums, please choose MIDI channel 10.</translation>
    </message>
    <message>
        <source>ZAN Quintenzirkel</source>
        <translation>ZAN Circle of Fifths</translation>
    </message>
    <message>
        <source>ZAN Midi Piano</source>
        <translation>ZAN Midi Piano</translation>
    </message>
</context>
<context>
    <name>InstrumentMenus</name>
    <message>
        <source>&amp;Über</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>&amp;Quintenzirkel</source>
        <translation>&amp;Circle of Fifths</translation>
    </message>
    <message>
        <source>&amp;Piano</source>
        <translation>&amp;Piano</translation>
    </message>
    <message>
        <source>&amp;Instrumente</source>
        <translation>&amp;Instruments</translation>
    </message>
    <message>
        <source>Hilfe</source>
        <translation>Help</translation>
    </message>
</context>
<context>
    <name>MidiOpen</name>
    <message>
        <source>  Der MIDI Mapper öffnet nicht. Er wird entweder gerade von einem anderen Programm benötigt, oder er wurde nicht korrekt installiert.

  Das Midi Piano kann nur dann Töne abspielen, wenn sich der MIDI Mapper öffnen läßt.</source>
        <translation>  The MIDI mapper does not open. Either another program is using it right now, or it was not installed correctly.

  The Midi Piano can only play notes when the MIDI mapper can be opened.</translation>
    </message>
    <message>
        <source>ZAN Midi Piano : Initialisierungsfehler</source>
        <translation>ZAN Midi Piano: initialization error</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Die Einstellungen des Pianos konnten nicht gespeichert werden !</source>
        <translation>The piano&apos;s settings could not be saved!</translation>
    </message>
    <message>
        <source>

Datei: %1
Grund: %2</source>
        <translation>

File: %1
Reason: %2</translation>
    </message>
    <message>
        <source>

Die zuletzt gespeicherte Datei bleibt unverändert.</source>
        <translation>

The file saved last stays as it was.</translation>
    </message>
</context>
<context>
    <name>SoundControls</name>
    <message>
        <source>Instrument Nr. %1</source>
        <translation>Instrument No. %1</translation>
    </message>
    <message>
        <source>Lautstärke %1</source>
        <translation>Volume %1</translation>
    </message>
    <message>
        <source>Midi Kanal %1</source>
        <translation>Midi Channel %1</translation>
    </message>
    <message>
        <source>Oktave %1</source>
        <translation>Octave %1</translation>
    </message>
</context>
<context>
    <name>TermsText</name>
    <message>
        <source>  Der Autor hat die Software mit größter Sorgfalt erstellt und getestet und stellt sie ausschließlich in ihrem gegenwärtigen Zustand zur Verfügung. Software kann nicht so entwickelt werden, dass sie unter allen Einsatzbedingungen fehlerfrei ist. Der Autor übernimmt keine Gewähr dafür, dass die Software für einen bestimmten Einsatzzweck oder eine bestimmte Konfiguration geeignet ist. Der Autor übernimmt keine Haftung und keine Gewährleistung für Fehler der Software, noch für Fehler und Schäden, die aus der Benutzung der Software oder aus der Unmöglichkeit ihrer Benutzung folgen, einschließlich entgangener Geschäftsgewinne, Betriebsunterbrechungen, Verlust von Daten und aller sonstigen materiellen und immateriellen Verluste und deren Folgen, selbst wenn der Autor ausdrücklich auf die Möglichkeit solcher Schäden hingewiesen hat. Ebenso haftet der Autor nicht für Schäden jeglicher Art, die durch über die Software verbreitete Viren verursacht werden. Mit der Benutzung der Software erkennt der Anwender diese Nutzungsbedingungen sowie den Garantie- und Haftungsausschluss an. Sollten einzelne Bestimmungen nichtig, unwirksam oder anfechtbar sein oder werden, so bleibt die Gültigkeit aller übrigen Bestimmungen davon unberührt. Die Haftung ist insgesamt höchstens auf das Entgelt beschränkt, das der Anwender für die Software bezahlt hat.</source>
        <translation>  The author has made and tested the software with the greatest care and supplies it solely in its present state. Software cannot be developed so that it is free of errors under all conditions of use. The author gives no warranty that the software is suitable for a particular purpose or a particular configuration. The author accepts no liability and gives no warranty for errors of the software, nor for errors and damage that follow from the use of the software or from the impossibility of using it, including lost business profits, interruptions of business, loss of data and all other material and immaterial losses and their consequences, even if the author has been expressly told of the possibility of such damage. Nor is the author liable for damage of any kind caused by viruses spread through the software. By using the software the user accepts these terms of use and the disclaimer of warranty and liability. Should single provisions be or become void, ineffective or contestable, the validity of all other provisions remains unaffected. The liability is limited in all to at most the fee that the user paid for the software.</translation>
    </message>
    <message>
        <source>  GARANTIE- UND HAFTUNGSAUSSCHLUSS</source>
        <translation>  DISCLAIMER OF WARRANTY AND LIABILITY</translation>
    </message>
    <message>
        <source>  COPYRIGHT</source>
        <translation>  COPYRIGHT</translation>
    </message>
    <message>
        <source>  ZAN Quintenzirkel, %1, %2, %3. Alle Rechte vorbehalten. %4</source>
        <translation>  ZAN Circle of Fifths, %1, %2, %3. All rights reserved. %4</translation>
    </message>
</context>
<context>
    <name>ViewChoices</name>
    <message>
        <source>Dur</source>
        <translation>Major</translation>
    </message>
    <message>
        <source>Natürliches Moll</source>
        <translation>Natural minor</translation>
    </message>
    <message>
        <source>Harmonisches Moll</source>
        <translation>Harmonic minor</translation>
    </message>
    <message>
        <source>Melodisches Moll</source>
        <translation>Melodic minor</translation>
    </message>
    <message>
        <source>Dorisch</source>
        <translation>Dorian</translation>
    </message>
    <message>
        <source>Phrygisch</source>
        <translation>Phrygian</translation>
    </message>
    <message>
        <source>Lydisch</source>
        <translation>Lydian</translation>
    </message>
    <message>
        <source>Mixolydisch</source>
        <translation>Mixolydian</translation>
    </message>
    <message>
        <source>Lokrisch</source>
        <translation>Locrian</translation>
    </message>
    <message>
        <source>Dreiklang</source>
        <translation>Triad</translation>
    </message>
    <message>
        <source>Vierklang</source>
        <translation>Four notes</translation>
    </message>
    <message>
        <source>Gebrochen</source>
        <translation>Broken</translation>
    </message>
    <message>
        <source>Aufwärts</source>
        <translation>Upwards</translation>
    </message>
    <message>
        <source>Abwärts</source>
        <translation>Downwards</translation>
    </message>
    <message>
        <source>Auf und ab</source>
        <translation>Up and down</translation>
    </message>
    <message>
        <source>Kadenz spielen</source>
        <translation>Play cadence</translation>
    </message>
</context>
<context>
    <name>zan::AboutWindow</name>
    <message>
        <source>Über ZAN Quintenzirkel</source>
        <translation>About ZAN Circle of Fifths</translation>
    </message>
    <message>
        <source>Z A N  Quintenzirkel Vers. 3.0</source>
        <translation>Z A N  Circle of Fifths Ver. 3.0</translation>
    </message>
    <message>
        <source> E-Mail : %1</source>
        <translation> E-mail: %1</translation>
    </message>
</context>
<context>
    <name>zan::InstrumentMenus</name>
    <message>
        <source>ZAN Liste der Midi Instrumente</source>
        <translation>ZAN List of Midi Instruments</translation>
    </message>
</context>
<context>
    <name>zan::MainWindow</name>
    <message>
        <source>ZAN Quintenzirkel</source>
        <translation>ZAN Circle of Fifths</translation>
    </message>
    <message>
        <source>Quintenzirkel</source>
        <translation>Circle of fifths</translation>
    </message>
    <message>
        <source>Beenden</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Minimieren</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>Hilfe</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Piano</source>
        <translation>Piano</translation>
    </message>
    <message>
        <source>Grundton</source>
        <translation>Root</translation>
    </message>
    <message>
        <source>Terz</source>
        <translation>Third</translation>
    </message>
    <message>
        <source>Quint</source>
        <translation>Fifth</translation>
    </message>
    <message>
        <source>Septime</source>
        <translation>Seventh</translation>
    </message>
    <message>
        <source>Dur Akkord</source>
        <translation>Major chord</translation>
    </message>
    <message>
        <source>Moll Akkord</source>
        <translation>Minor chord</translation>
    </message>
    <message>
        <source>%1 - Dur :</source>
        <translation>%1 major:</translation>
    </message>
    <message>
        <source>Das Programm läuft schon !</source>
        <translation>The program is already running!</translation>
    </message>
    <message>
        <source>passt zu den gespielten Tönen</source>
        <translation>fits the notes played</translation>
    </message>
</context>
<context>
    <name>zan::PianoKeyFace</name>
    <message>
        <source>gedrückt</source>
        <translation>pressed</translation>
    </message>
    <message>
        <source>nicht gedrückt</source>
        <translation>not pressed</translation>
    </message>
    <message>
        <source>, Tonleiter</source>
        <translation>, scale</translation>
    </message>
    <message>
        <source>, Grundton</source>
        <translation>, tonic</translation>
    </message>
    <message>
        <source>, Beschriftung %1</source>
        <translation>, labelled %1</translation>
    </message>
</context>
<context>
    <name>zan::PianoWindow</name>
    <message>
        <source>Midi Piano Einstellungen</source>
        <translation>Midi Piano Settings</translation>
    </message>
    <message>
        <source>Instrument</source>
        <translation>Instrument</translation>
    </message>
    <message>
        <source>Lautstärke</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>MIDI Kanal</source>
        <translation>MIDI Channel</translation>
    </message>
    <message>
        <source>L - Pan - R</source>
        <translation>L - Pan - R</translation>
    </message>
    <message>
        <source>Oktave</source>
        <translation>Octave</translation>
    </message>
    <message>
        <source>Pan</source>
        <translation>Pan</translation>
    </message>
    <message>
        <source>Minimieren</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Hilfe</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Instrumente</source>
        <translation>Instruments</translation>
    </message>
    <message>
        <source>ZAN Midi Piano</source>
        <translation>ZAN Midi Piano</translation>
    </message>
    <message>
        <source>Tastatur</source>
        <translation>Keyboard</translation>
    </message>
    <message>
        <source>Markierung</source>
        <translation>Marker</translation>
    </message>
    <message>
        <source>Tonleiter anzeigen</source>
        <translation>Show scale</translation>
    </message>
    <message>
        <source>Tonleiter</source>
        <translation>Scale</translation>
    </message>
    <message>
        <source>Notennamen anzeigen</source>
        <translation>Show note names</translation>
    </message>
    <message>
        <source>Auch schwarze Tasten</source>
        <translation>Black keys too</translation>
    </message>
    <message>
        <source>Alle Hardware-Quellen</source>
        <translation>All hardware sources</translation>
    </message>
    <message>
        <source>Keiner</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Eingebauter Synthesizer</source>
        <translation>Built-in synthesizer</translation>
    </message>
    <message>
        <source>MIDI-Eingang</source>
        <translation>MIDI input</translation>
    </message>
    <message>
        <source>MIDI-Ausgang</source>
        <translation>MIDI output</translation>
    </message>
</context>
<context>
    <name>zan::TermsDialog</name>
    <message>
        <source>Copyright, Garantie- und Haftungsausschluss</source>
        <translation>Copyright, Disclaimer of Warranty and Liability</translation>
    </message>
    <message>
        <source>Ich akzeptiere die Bedingungen</source>
        <translation>I accept the terms</translation>
    </message>
    <message>
        <source>O.K.</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
</context>
</TS>
