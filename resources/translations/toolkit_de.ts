<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>QObject</name>
    <message>
        <source>Application language changed</source>
        <translation>Sprache der Anwendung geändert</translation>
    </message>
    <message>
        <source>The application language has been changed.
The application needs to be restarted to use the new language.</source>
        <translation>Die Sprache der Anwendung wurde geändert.
Die Anwendung muss neu gestartet werden, um die neue Sprache zu verwenden.</translation>
    </message>
    <message>
        <source>Continue working</source>
        <translation>Weiterarbeiten</translation>
    </message>
    <message>
        <source>Quit now</source>
        <translation>Jetzt beenden</translation>
    </message>
    <message>
        <source>Out Of Memory while creating an image.</source>
        <translation>Nicht genug Arbeitsspeicher, um ein Bild zu erstellen.</translation>
    </message>
    <message>
        <source>There seems to be not enough usable memory.
You can work with smaller images or use a 64-bit version of this program to avoid this problem. %1 %2</source>
        <translation>Offenbar ist nicht genug nutzbarer Arbeitsspeicher vorhanden.
Arbeiten Sie mit kleineren Bildern oder verwenden Sie eine 64-Bit-Version dieses Programms, um das Problem zu vermeiden. %1 %2</translation>
    </message>
    <message>
        <source>Application Information</source>
        <translation>Anwendungsinformationen</translation>
    </message>
    <message>
        <source>Fatal error</source>
        <translation>Schwerwiegender Fehler</translation>
    </message>
    <message>
        <source>%1 encountered a fatal error and must be terminated:
%2</source>
        <translation>%1 ist auf einen schwerwiegenden Fehler gestoßen und muss beendet werden:
%2</translation>
    </message>
</context>
<context>
    <name>kiv::application_log</name>
    <message>
        <source>Application Log</source>
        <translation>Anwendungsprotokoll</translation>
    </message>
    <message>
        <source>Save to disk</source>
        <translation>Auf Festplatte speichern</translation>
    </message>
    <message>
        <source>Clear log</source>
        <translation>Protokoll leeren</translation>
    </message>
    <message>
        <source>Network report</source>
        <translation>Netzwerkbericht</translation>
    </message>
    <message>
        <source>Failed to save application logs</source>
        <translation>Anwendungsprotokoll konnte nicht gespeichert werden</translation>
    </message>
    <message>
        <source>Can&apos;t save the application logs to
%1

You might not have write permission or the disk might be full.</source>
        <translation>Das Anwendungsprotokoll kann nicht gespeichert werden unter
%1

Möglicherweise fehlen Schreibrechte oder die Festplatte ist voll.</translation>
    </message>
    <message>
        <source>Failed to write the complete application logs to
%1

Could only write %2/%3 bytes. The disk might be full.</source>
        <translation>Das Anwendungsprotokoll konnte nicht vollständig geschrieben werden nach
%1

Nur %2/%3 Bytes wurden geschrieben. Die Festplatte ist möglicherweise voll.</translation>
    </message>
    <message>
        <source>Application logs saved</source>
        <translation>Anwendungsprotokoll gespeichert</translation>
    </message>
    <message>
        <source>The application logs were saved to
%1</source>
        <translation>Das Anwendungsprotokoll wurde gespeichert unter
%1</translation>
    </message>
    <message>
        <source>Clear application logs</source>
        <translation>Anwendungsprotokoll leeren</translation>
    </message>
    <message>
        <source>Do you really want to clear the application logs?</source>
        <translation>Möchten Sie das Anwendungsprotokoll wirklich leeren?</translation>
    </message>
    <message>
        <source>Filter...</source>
        <translation>Filtern...</translation>
    </message>
</context>
<context>
    <name>kiv::dialog_3rd_part_lib_info</name>
    <message>
        <source>About 3rd party libraries</source>
        <translation>Über Bibliotheken von Drittanbietern</translation>
    </message>
    <message>
        <source>%1 uses the following open source and/or 3rd party libraries:</source>
        <translation>%1 verwendet die folgenden Open-Source- und Drittanbieter-Bibliotheken:</translation>
    </message>
    <message>
        <source>This software dynamically links to Qt which is licensed under the LGPL license.</source>
        <translation>Diese Software bindet Qt dynamisch ein, das unter der LGPL lizenziert ist.</translation>
    </message>
    <message>
        <source>The source code for Qt SDK can be found at %1.</source>
        <translation>Den Quellcode des Qt SDK finden Sie unter %1.</translation>
    </message>
</context>
<context>
    <name>kiv::dialog_about</name>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>Webseite:</source>
        <translation>Webseite:</translation>
    </message>
    <message>
        <source>Click here for 3rd party library information</source>
        <translation>Hier klicken für Informationen zu Bibliotheken von Drittanbietern</translation>
    </message>
    <message>
        <source>Made for photographers who shoot on coloured backdrops. %1</source>
        <translation>Für Fotografen, die vor farbigen Hintergründen fotografieren. %1</translation>
    </message>
</context>
<context>
    <name>kiv::load_refusal</name>
    <message>
        <source>The file ends before its picture does.</source>
        <translation>Die Datei endet vor dem Ende ihres Bildes.</translation>
    </message>
    <message>
        <source>The file ends before its header does.</source>
        <translation>Die Datei endet vor dem Ende ihres Kopfes.</translation>
    </message>
    <message>
        <source>Its header is damaged.</source>
        <translation>Der Kopf der Datei ist beschädigt.</translation>
    </message>
    <message>
        <source>Its header gives no picture size.</source>
        <translation>Der Kopf der Datei nennt keine Bildgröße.</translation>
    </message>
    <message>
        <source>Its header promises %1 x %2 pixels, more than any photo has.</source>
        <translation>Der Kopf der Datei verspricht %1 x %2 Pixel, mehr als jedes Foto hat.</translation>
    </message>
    <message>
        <source>Its picture needs %1 MB, more than the %2 MB of memory available.</source>
        <translation>Das Bild braucht %1 MB, mehr als die %2 MB freien Speichers.</translation>
    </message>
    <message>
        <source>Its tiles of %1 x %2 pixels are far larger than its picture of %3 x %4.</source>
        <translation>Die Kacheln von %1 x %2 Pixeln sind weit größer als das Bild von %3 x %4.</translation>
    </message>
    <message>
        <source>Its picture data is stored in a way this program cannot decode.</source>
        <translation>Die Bilddaten sind auf eine Art gespeichert, die dieses Programm nicht entschlüsseln kann.</translation>
    </message>
    <message>
        <source>Its picture data is damaged.</source>
        <translation>Die Bilddaten sind beschädigt.</translation>
    </message>
    <message>
        <source>A strip of its picture has no data in the file.</source>
        <translation>Ein Streifen seines Bildes hat keine Daten in der Datei.</translation>
    </message>
    <message>
        <source>A tile of its picture has no data in the file.</source>
        <translation>Eine Kachel seines Bildes hat keine Daten in der Datei.</translation>
    </message>
    <message>
        <source>A strip or tile of its picture decodes to more data than it holds, and a picture stored this way cannot be read whole.</source>
        <translation>Ein Streifen oder eine Kachel seines Bildes ergibt entpackt mehr Daten, als hineinpassen, und ein so gespeichertes Bild lässt sich nicht vollständig lesen.</translation>
    </message>
    <message>
        <source>Its colour profile of %1 MB is larger than this program takes.</source>
        <translation>Das Farbprofil von %1 MB ist größer, als dieses Programm annimmt.</translation>
    </message>
    <message>
        <source>Its tags hold %1 MB of data, more than this program takes for a picture of %2 x %3 pixels.</source>
        <translation>Die Tags enthalten %1 MB Daten, mehr als dieses Programm für ein Bild von %2 x %3 Pixeln annimmt.</translation>
    </message>
    <message>
        <source>Its decoder gave no picture and no reason.</source>
        <translation>Der Decoder lieferte weder ein Bild noch einen Grund.</translation>
    </message>
    <message>
        <source>Its decoding took more than %1 seconds of processor time.</source>
        <translation>Das Entschlüsseln brauchte mehr als %1 Sekunden Rechenzeit.</translation>
    </message>
    <message>
        <source>Its decoder did not finish within %1 seconds.</source>
        <translation>Der Decoder wurde nicht innerhalb von %1 Sekunden fertig.</translation>
    </message>
    <message>
        <source>Its decoder crashed or ran out of memory.</source>
        <translation>Der Decoder ist abgestürzt oder hatte zu wenig Speicher.</translation>
    </message>
    <message>
        <source>Its decoder failed.</source>
        <translation>Der Decoder ist gescheitert.</translation>
    </message>
    <message>
        <source>Its decoder could not be started.</source>
        <translation>Der Decoder konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>Its decoder described a picture this program cannot take.</source>
        <translation>Der Decoder beschrieb ein Bild, das dieses Programm nicht annehmen kann.</translation>
    </message>
    <message>
        <source>The decoder program moravel-decoder was not found.</source>
        <translation>Das Decoderprogramm moravel-decoder wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>Its pixels do not fit in memory.</source>
        <translation>Die Pixel passen nicht in den Speicher.</translation>
    </message>
    <message>
        <source>There is not enough memory to decode it.</source>
        <translation>Der Speicher reicht nicht, um sie zu entschlüsseln.</translation>
    </message>
    <message>
        <source>The pixels could not be stored (out of memory?)</source>
        <translation>Die Pixel konnten nicht abgelegt werden (zu wenig Speicher?)</translation>
    </message>
    <message>
        <source>Its pixels could not be converted (out of memory?)</source>
        <translation>Die Pixel konnten nicht umgewandelt werden (zu wenig Speicher?)</translation>
    </message>
    <message>
        <source>Unsupported bits per pixel %1</source>
        <translation>Nicht unterstützte Bits pro Pixel: %1</translation>
    </message>
    <message>
        <source>The PNG decoder could not start.</source>
        <translation>Der PNG-Decoder konnte nicht starten.</translation>
    </message>
    <message>
        <source>The JPEG decoder could not start.</source>
        <translation>Der JPEG-Decoder konnte nicht starten.</translation>
    </message>
    <message>
        <source>Camera RAW decoding failed: %1</source>
        <translation>Das Entschlüsseln der Kamera-RAW-Datei ist gescheitert: %1</translation>
    </message>
    <message>
        <source>It is a folder, not a file.</source>
        <translation>Es ist ein Ordner, keine Datei.</translation>
    </message>
    <message>
        <source>It is not a regular file (a device or a pipe).</source>
        <translation>Es ist keine gewöhnliche Datei (ein Gerät oder eine Pipe).</translation>
    </message>
    <message>
        <source>It holds %1 MB, more than the %2 MB this kind of file may have.</source>
        <translation>Sie hat %1 MB, mehr als die %2 MB, die eine Datei dieser Art haben darf.</translation>
    </message>
    <message>
        <source>It became shorter while it was read.</source>
        <translation>Sie wurde kürzer, während sie gelesen wurde.</translation>
    </message>
    <message>
        <source>It cannot be found (%1).</source>
        <translation>Sie ist nicht zu finden (%1).</translation>
    </message>
    <message>
        <source>It cannot be examined (%1).</source>
        <translation>Sie kann nicht geprüft werden (%1).</translation>
    </message>
    <message>
        <source>It cannot be opened (%1).</source>
        <translation>Sie kann nicht geöffnet werden (%1).</translation>
    </message>
    <message>
        <source>It cannot be read (%1).</source>
        <translation>Sie kann nicht gelesen werden (%1).</translation>
    </message>
    <message>
        <source>The resource cannot be read.</source>
        <translation>Die Ressource kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>No file was named.</source>
        <translation>Es wurde keine Datei genannt.</translation>
    </message>
    <message>
        <source>Its samples are signed numbers, which this program does not read.</source>
        <translation>Die Abtastwerte sind vorzeichenbehaftete Zahlen, die dieses Programm nicht liest.</translation>
    </message>
    <message>
        <source>Its samples are complex numbers, which this program does not read.</source>
        <translation>Die Abtastwerte sind komplexe Zahlen, die dieses Programm nicht liest.</translation>
    </message>
    <message>
        <source>Its samples are %1-bit floating-point numbers, which this program does not read.</source>
        <translation>Die Abtastwerte sind %1-Bit-Gleitkommazahlen, die dieses Programm nicht liest.</translation>
    </message>
    <message>
        <source>Its decoder could not read it: %1</source>
        <translation>Der Decoder konnte sie nicht lesen: %1</translation>
    </message>
    <message>
        <source>This program cannot read %1 files.</source>
        <translation>Dieses Programm kann keine %1-Dateien lesen.</translation>
    </message>
    <message>
        <source>Its colour components are stored at different sizes or depths, which this program does not read.</source>
        <translation>Die Farbkomponenten sind in verschiedenen Größen oder Tiefen gespeichert, was dieses Programm nicht liest.</translation>
    </message>
    <message>
        <source>It has %1 colour components, which this program does not read.</source>
        <translation>Das Bild hat %1 Farbkomponenten, was dieses Programm nicht liest.</translation>
    </message>
    <message>
        <source>Its channels (%1) hold neither grey nor red, green and blue, which is what this program reads.</source>
        <translation>Die Kanäle (%1) enthalten weder Grau noch Rot, Grün und Blau; nur diese liest dieses Programm.</translation>
    </message>
    <message>
        <source>Can&apos;t load image. %1</source>
        <translation>Das Bild kann nicht geladen werden. %1</translation>
    </message>
    <message>
        <source>Can&apos;t load %1. %2</source>
        <translation>%1 kann nicht geladen werden. %2</translation>
    </message>
    <message>
        <source>Stray bytes follow the picture data of the image, so it may be damaged.</source>
        <translation>Auf die Bilddaten des Bildes folgen überzählige Bytes; es ist möglicherweise beschädigt.</translation>
    </message>
    <message>
        <source>Stray bytes follow the picture data of %1, so it may be damaged.</source>
        <translation>Auf die Bilddaten von %1 folgen überzählige Bytes; die Datei ist möglicherweise beschädigt.</translation>
    </message>
</context>
<context>
    <name>metadata_spec</name>
    <message>
        <source>Boolean</source>
        <translation>Wahrheitswert</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>Zahl</translation>
    </message>
    <message>
        <source>String</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Rectangle</source>
        <translation>Rechteck</translation>
    </message>
    <message>
        <source>Not Set</source>
        <translation>Nicht gesetzt</translation>
    </message>
</context>
</TS>
