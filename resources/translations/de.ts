<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>MainWindow</name>
    <message>
        <source>Background</source>
        <translation>Hintergrund</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Keep original size</source>
        <translation>Originalgröße beibehalten</translation>
    </message>
    <message>
        <source>Saving a folder shows the time left and can be cancelled between photos.</source>
        <translation>Beim Speichern eines Ordners wird die Restzeit angezeigt; zwischen zwei Fotos lässt es sich abbrechen.</translation>
    </message>
    <message>
        <source>Photos that cannot be decoded are skipped when stepping through a folder.</source>
        <translation>Fotos, die sich nicht dekodieren lassen, werden beim Blättern durch einen Ordner übersprungen.</translation>
    </message>
    <message>
        <source>The information box names the compiler that built the program.</source>
        <translation>Das Informationsfenster nennt den Compiler, mit dem das Programm erstellt wurde.</translation>
    </message>
    <message>
        <source>Remote mode for a capture application, with saving and brush commands.</source>
        <translation>Fernsteuerung durch eine Aufnahme-Anwendung, mit Befehlen zum Speichern und für Pinsel.</translation>
    </message>
    <message>
        <source>The recent-images buffer keeps decoded photos for quick stepping.</source>
        <translation>Der Puffer für zuletzt verwendete Bilder hält dekodierte Fotos zum schnellen Blättern bereit.</translation>
    </message>
    <message>
        <source>Colour looks can be weighted in the photo panel.</source>
        <translation>Die Stärke von Farblooks lässt sich im Bereich Foto einstellen.</translation>
    </message>
    <message>
        <source>The thumbnail strip shows the results kept in the brush files.</source>
        <translation>Die Miniaturleiste zeigt die in den Pinseldateien gespeicherten Ergebnisse.</translation>
    </message>
    <message>
        <source>An artificial shadow can be added below the subject.</source>
        <translation>Unter dem Motiv lässt sich ein künstlicher Schatten hinzufügen.</translation>
    </message>
    <message>
        <source>Automatic rotation correction straightens the subject.</source>
        <translation>Die automatische Drehkorrektur richtet das Motiv gerade aus.</translation>
    </message>
    <message>
        <source>First release with key-colour keying for green, blue and red backdrops.</source>
        <translation>Erste Version mit Keying über die Keyfarbe für grüne, blaue und rote Hintergründe.</translation>
    </message>
    <message>
        <source>Brush strokes and polygons correct the mask by hand.</source>
        <translation>Pinselstriche und Polygone korrigieren die Maske von Hand.</translation>
    </message>
    <message>
        <source>Sorvane Changelog</source>
        <translation>Sorvane – Änderungsprotokoll</translation>
    </message>
    <message>
        <source>Changelog</source>
        <translation>Änderungsprotokoll</translation>
    </message>
    <message>
        <source>Reset all values to their defaults</source>
        <translation>Alle Werte auf die Standardwerte zurücksetzen</translation>
    </message>
    <message>
        <source>Open the settings dialog</source>
        <translation>Einstellungen öffnen</translation>
    </message>
    <message>
        <source>Show information about the application</source>
        <translation>Informationen über die Anwendung anzeigen</translation>
    </message>
    <message>
        <source>Show documentation, shortcuts and usage information</source>
        <translation>Dokumentation, Tastenkürzel und Bedienhinweise anzeigen</translation>
    </message>
    <message>
        <source>Switch to the photo view</source>
        <translation>Zur Fotoansicht wechseln</translation>
    </message>
    <message>
        <source>Switch to the mask view</source>
        <translation>Zur Maskenansicht wechseln</translation>
    </message>
    <message>
        <source>Switch to the background view</source>
        <translation>Zur Hintergrundansicht wechseln</translation>
    </message>
    <message>
        <source>Switch to the composite view</source>
        <translation>Zur Kompositionsansicht wechseln</translation>
    </message>
    <message>
        <source>Switch to the output view</source>
        <translation>Zur Ausgabeansicht wechseln</translation>
    </message>
    <message>
        <source>Delete the current photo and saved image.</source>
        <translation>Aktuelles Foto und gespeichertes Bild löschen.</translation>
    </message>
    <message>
        <source>Save this photo</source>
        <translation>Dieses Foto speichern</translation>
    </message>
    <message>
        <source>Process all photos from this folder</source>
        <translation>Alle Fotos dieses Ordners verarbeiten</translation>
    </message>
    <message>
        <source>The picture could not be read as a background:
%1</source>
        <translation>Das Bild konnte nicht als Hintergrund gelesen werden:
%1</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be read as a background.</source>
        <translation>„%1“ konnte nicht als Hintergrund gelesen werden.</translation>
    </message>
    <message>
        <source>IPC command failed.</source>
        <translation>IPC-Befehl fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Metadata variable not found.</source>
        <translation>Metadatenvariable nicht gefunden.</translation>
    </message>
    <message>
        <source>Metadata variable not compatible.</source>
        <translation>Metadatenvariable nicht kompatibel.</translation>
    </message>
    <message>
        <source>Unknown error (%1).</source>
        <translation>Unbekannter Fehler (%1).</translation>
    </message>
    <message>
        <source>Can&apos;t set metadata</source>
        <translation>Metadaten können nicht gesetzt werden</translation>
    </message>
    <message>
        <source>Can&apos;t set metadata variable:
%1

Please make sure you have selected a valid color variable in the settings dialog.</source>
        <translation>Die Metadatenvariable kann nicht gesetzt werden:
%1

Bitte prüfen Sie, ob in den Einstellungen eine gültige Farbvariable gewählt ist.</translation>
    </message>
    <message>
        <source>Save current image?</source>
        <translation>Aktuelles Bild speichern?</translation>
    </message>
    <message>
        <source>You have activated the &quot;auto save&quot; function and the current image was not saved so far.
Do you want to save it before closing Moravel?</source>
        <translation>Sie haben „Auto-Speichern“ eingeschaltet, und das aktuelle Bild wurde noch nicht gespeichert.
Möchten Sie es speichern, bevor Moravel beendet wird?</translation>
    </message>
    <message>
        <source>Startup failed</source>
        <translation>Start fehlgeschlagen</translation>
    </message>
    <message>
        <source>The IPC remote mode failed to start.
Error: %1 (%2)</source>
        <translation>Die IPC-Fernsteuerung konnte nicht gestartet werden.
Fehler: %1 (%2)</translation>
    </message>
    <message>
        <source>Delete all brush files?</source>
        <translation>Alle Pinseldateien löschen?</translation>
    </message>
    <message>
        <source>Moravel saves drawn brushes and some other information in files ending with .brush.
Do you want to remove all .brush files in &quot;%1&quot;?</source>
        <translation>Moravel speichert gemalte Pinselstriche und einige weitere Angaben in Dateien mit der Endung .brush.
Möchten Sie alle .brush-Dateien in „%1“ entfernen?</translation>
    </message>
    <message>
        <source>These brush files could not be removed:
%1</source>
        <translation>Diese Pinseldateien konnten nicht entfernt werden:
%1</translation>
    </message>
    <message>
        <source>Keep original size (%1x%2 - aspect ratio: %3:%4)</source>
        <translation>Originalgröße beibehalten (%1x%2, Verhältnis %3:%4)</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>No background
image loaded.</source>
        <translation>Kein Hintergrundbild
geladen.</translation>
    </message>
</context>
<context>
    <name>background_panel</name>
    <message>
        <source>Set background to transparent</source>
        <translation>Hintergrund auf transparent setzen</translation>
    </message>
    <message>
        <source>Set background to white</source>
        <translation>Hintergrund auf Weiß setzen</translation>
    </message>
    <message>
        <source>Set background to black</source>
        <translation>Hintergrund auf Schwarz setzen</translation>
    </message>
    <message>
        <source>Set background to loaded image</source>
        <translation>Geladenes Bild als Hintergrund verwenden</translation>
    </message>
    <message>
        <source>Background</source>
        <translation>Hintergrund</translation>
    </message>
    <message>
        <source>Load background image</source>
        <translation>Hintergrundbild laden</translation>
    </message>
    <message>
        <source>Load previous background (alphabetically)</source>
        <translation>Vorheriges Hintergrundbild laden (alphabetisch)</translation>
    </message>
    <message>
        <source>Load next background (alphabetically)</source>
        <translation>Nächstes Hintergrundbild laden (alphabetisch)</translation>
    </message>
    <message>
        <source>Blur: </source>
        <translation>Unschärfe: </translation>
    </message>
    <message>
        <source>Blur the background image</source>
        <translation>Hintergrundbild weichzeichnen</translation>
    </message>
    <message>
        <source>Open Background</source>
        <translation>Hintergrund öffnen</translation>
    </message>
</context>
<context>
    <name>brush_write</name>
    <message>
        <source>its place cannot be examined: %1</source>
        <translation>ihr Ort kann nicht geprüft werden: %1</translation>
    </message>
    <message>
        <source>it is a symbolic link, which is not a brush file written by this program; it is left as it is</source>
        <translation>sie ist ein symbolischer Link und keine von diesem Programm geschriebene Pinseldatei; sie bleibt unverändert</translation>
    </message>
    <message>
        <source>it exists and is not a brush file written by this program; it is left as it is</source>
        <translation>sie ist vorhanden und keine von diesem Programm geschriebene Pinseldatei; sie bleibt unverändert</translation>
    </message>
    <message>
        <source>no file can be made beside it: %1</source>
        <translation>daneben kann keine Datei angelegt werden: %1</translation>
    </message>
    <message>
        <source>no free name for the file being written</source>
        <translation>kein freier Name für die zu schreibende Datei</translation>
    </message>
    <message>
        <source>it changed while the brush was written; it is left as it is</source>
        <translation>sie hat sich geändert, während der Pinsel geschrieben wurde; sie bleibt unverändert</translation>
    </message>
    <message>
        <source>the brush layer is empty</source>
        <translation>die Pinselebene ist leer</translation>
    </message>
    <message>
        <source>the brush file cannot be copied for writing</source>
        <translation>die Pinseldatei kann zum Schreiben nicht kopiert werden</translation>
    </message>
    <message>
        <source>the metadata tool could not write the settings</source>
        <translation>das Metadaten-Werkzeug konnte die Einstellungen nicht schreiben</translation>
    </message>
    <message>
        <source>the brush picture could not be written</source>
        <translation>das Pinselbild konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>its strokes were saved, but not its settings: %1</source>
        <translation>seine Striche wurden gespeichert, seine Einstellungen nicht: %1</translation>
    </message>
    <message>
        <source>the metadata tool could not read it to tell whether this program wrote it; it is left as it is</source>
        <translation>das Metadaten-Werkzeug konnte sie nicht lesen, um zu erkennen, ob dieses Programm sie geschrieben hat; sie bleibt, wie sie ist</translation>
    </message>
    <message>
        <source>no file can be made in the temporary folder</source>
        <translation>im temporären Ordner kann keine Datei angelegt werden</translation>
    </message>
</context>
<context>
    <name>lut_export</name>
    <message>
        <source>Export LUT</source>
        <translation>LUT exportieren</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>The LUT could not be written to
%1</source>
        <translation>Die LUT konnte nicht gespeichert werden unter
%1</translation>
    </message>
</context>
<context>
    <name>mask_panel</name>
    <message>
        <source>Set keying mode to greenscreen</source>
        <translation>Keying auf Greenscreen stellen</translation>
    </message>
    <message>
        <source>Set keying mode to bluescreen</source>
        <translation>Keying auf Bluescreen stellen</translation>
    </message>
    <message>
        <source>Set keying mode to redscreen</source>
        <translation>Keying auf Redscreen stellen</translation>
    </message>
    <message>
        <source>Mask</source>
        <translation>Maske</translation>
    </message>
    <message>
        <source>Recover Colors</source>
        <translation>Farben zurückholen</translation>
    </message>
    <message>
        <source>Desaturate Key</source>
        <translation>Keyfarbe entsättigen</translation>
    </message>
    <message>
        <source>Remove the color spill on the subject by recovering its original colors</source>
        <translation>Entfernt den Farbsaum (Spill) auf dem Motiv, indem seine ursprünglichen Farben zurückgeholt werden</translation>
    </message>
    <message>
        <source>Remove the color spill on the subject by desaturating the keying color</source>
        <translation>Entfernt den Farbsaum (Spill) auf dem Motiv, indem die Keyfarbe entsättigt wird</translation>
    </message>
    <message>
        <source>Export
LUT</source>
        <translation>LUT-
Export</translation>
    </message>
    <message>
        <source>Creates a LUT out of the black and white point optimizer, recover colors
and desaturate key settings and the loaded LUT.</source>
        <translation>Erstellt eine LUT aus dem Schwarz-/Weißpunkt-Optimierer, den Einstellungen „Farben zurückholen“
und „Keyfarbe entsättigen“ sowie der geladenen LUT.</translation>
    </message>
    <message>
        <source>Auto Optimize</source>
        <translation>Auto-Optimierung</translation>
    </message>
    <message>
        <source>Optimize the mask by automatically adjusting the black and white points</source>
        <translation>Optimiert die Maske durch automatisches Anpassen von Schwarz- und Weißpunkt</translation>
    </message>
    <message>
        <source>Masks small groups of pixels to be fully transparent or opaque depending on whether they are inside or outside the subject. Pixel groups up to this size will be removed.</source>
        <translation>Macht kleine Pixelgruppen voll transparent oder voll deckend, je nachdem, ob sie innerhalb oder außerhalb des Motivs liegen. Pixelgruppen bis zu dieser Größe werden entfernt.</translation>
    </message>
    <message>
        <source>Shrink Mask</source>
        <translation>Maske zuschneiden</translation>
    </message>
    <message>
        <source>Crop the photo by treating all pixels outside the red rectangle as fully transparent.
The cropping area can be adjusted by dragging the rectangle borders in the viewport.</source>
        <translation>Schneidet das Foto zu, indem alle Pixel außerhalb des roten Rechtecks als voll transparent gelten.
Der Zuschnitt lässt sich durch Ziehen der Rechteckkanten in der Ansicht anpassen.</translation>
    </message>
    <message>
        <source>Aspect Ratio:</source>
        <translation>Seitenverhältnis:</translation>
    </message>
    <message>
        <source>Sets and keeps the shrink rect size at this specified aspect ratio.</source>
        <translation>Hält den Zuschnittrahmen auf diesem Seitenverhältnis.</translation>
    </message>
    <message>
        <source>Dust remover:</source>
        <translation>Staub entfernen:</translation>
    </message>
    <message>
        <source>Hole remover:</source>
        <translation>Löcher schließen:</translation>
    </message>
    <message>
        <source>Mask enlarge:</source>
        <translation>Maske erweitern:</translation>
    </message>
    <message>
        <source>Increases the size of the mask / transparent areas. Can be used to remove unwanted artifacts at the edges.</source>
        <translation>Vergrößert die Maske bzw. die transparenten Bereiche. Damit lassen sich störende Artefakte an den Kanten entfernen.</translation>
    </message>
    <message>
        <source>Mask blur:</source>
        <translation>Maske weichzeichnen:</translation>
    </message>
    <message>
        <source>Blurs the mask. Can be used to smooth sharp edges.</source>
        <translation>Zeichnet die Maske weich. Damit lassen sich harte Kanten glätten.</translation>
    </message>
    <message>
        <source>In</source>
        <translation>Innen</translation>
    </message>
    <message>
        <source>Activates the alternate blur mode which only blurs towards opaque areas.
Useful to smooth out the edge without making fully transparent pixels semi transparent again.</source>
        <translation>Schaltet den alternativen Weichzeichner ein, der nur zu den deckenden Bereichen hin weichzeichnet.
Nützlich, um die Kante zu glätten, ohne voll transparente Pixel wieder halbtransparent zu machen.</translation>
    </message>
    <message>
        <source>Activates the %1 polygon mode.
For polygons with one point, an area will filled.
If there are two points, a rectangle is drawn.
If there are three or more points, a polygon is drawn.
Hotkey: %2</source>
        <translation>Schaltet das Polygon-Werkzeug (%1) ein.
Bei einem Punkt wird eine Fläche gefüllt.
Bei zwei Punkten wird ein Rechteck gezeichnet.
Ab drei Punkten wird ein Polygon gezeichnet.
Tastenkürzel: %2</translation>
    </message>
    <message>
        <source>Mark parts of the mask as fully transparent. Zoom the viewport for coarser/finer detailed masking.
Hotkey: 1</source>
        <translation>Bereiche der Maske als voll transparent markieren. Zoomen Sie die Ansicht für gröberes oder feineres Maskieren.
Tastenkürzel: 1</translation>
    </message>
    <message>
        <source>Mark parts of the mask as fully opaque. Zoom the viewport for coarser/finer detailed masking.
Hotkey: 2</source>
        <translation>Bereiche der Maske als voll deckend markieren. Zoomen Sie die Ansicht für gröberes oder feineres Maskieren.
Tastenkürzel: 2</translation>
    </message>
    <message>
        <source>Erase manual mask markings. Zoom the viewport for coarser/finer detailed erasing.
Hotkey: 3</source>
        <translation>Manuelle Maskenmarkierungen radieren. Zoomen Sie die Ansicht für gröberes oder feineres Radieren.
Tastenkürzel: 3</translation>
    </message>
    <message>
        <source>black</source>
        <translation>schwarz</translation>
    </message>
    <message>
        <source>white</source>
        <translation>weiß</translation>
    </message>
    <message>
        <source>Copy manual mask markings</source>
        <translation>Manuelle Maskenmarkierungen kopieren</translation>
    </message>
    <message>
        <source>Paste manual mask markings</source>
        <translation>Manuelle Maskenmarkierungen einfügen</translation>
    </message>
    <message>
        <source>Highlight manual mask markings</source>
        <translation>Manuelle Maskenmarkierungen hervorheben</translation>
    </message>
    <message>
        <source>Clear manual mask markings</source>
        <translation>Manuelle Maskenmarkierungen löschen</translation>
    </message>
    <message>
        <source>Highlight pixels which are not fully transparent or opaque.
If black and white points are adjusted correctly only the border between background and subject as well as semi transparent parts of the subject (e.g. glass) should be highlighted.</source>
        <translation>Pixel hervorheben, die weder voll transparent noch voll deckend sind.
Sind Schwarz- und Weißpunkt richtig eingestellt, sollten nur die Kante zwischen Hintergrund und Motiv sowie halbtransparente Teile des Motivs (z. B. Glas) hervorgehoben sein.</translation>
    </message>
    <message>
        <source>Makes the brush fade more smoothly. The value is in pixel width from edge.
If the pen and the label here are colored red, the pen is too small to draw the desired smoothness.
Zoom out to draw with a bigger pen that can have such a big smoothness.</source>
        <translation>Lässt den Pinsel weicher auslaufen. Der Wert ist die Breite in Pixeln ab der Kante.
Sind der Pinsel und diese Beschriftung rot, ist der Pinsel zu klein für die gewünschte Weichheit.
Zoomen Sie heraus, um mit einem größeren Pinsel zu malen, der diese Weichheit erreicht.</translation>
    </message>
    <message>
        <source>Brush smoothness:</source>
        <translation>Pinselweichheit:</translation>
    </message>
</context>
<context>
    <name>modifications_panel</name>
    <message>
        <source>Image Manipulations</source>
        <translation>Bildbearbeitung</translation>
    </message>
    <message>
        <source>Rotate the image.
You can also hold the alt key in the view and rotate by moving the mouse while holding a mouse button.</source>
        <translation>Bild drehen.
Sie können auch in der Ansicht die Alt-Taste halten und bei gedrückter Maustaste durch Bewegen der Maus drehen.</translation>
    </message>
    <message>
        <source>Interpolated pixels</source>
        <translation>Pixel interpolieren</translation>
    </message>
    <message>
        <source>Use bilinear interpolation when rotating instead of nearest neighbor (no interpolation).</source>
        <translation>Beim Drehen bilinear interpolieren statt „Nächster Nachbar“ (keine Interpolation).</translation>
    </message>
    <message>
        <source>auto correct</source>
        <translation>Auto-Korrektur</translation>
    </message>
    <message>
        <source>Tries to automatically detect the rotation of the object and correct it.
Works best with symmetrical objects like bottles.</source>
        <translation>Versucht, die Drehung des Objekts automatisch zu erkennen und zu korrigieren.
Funktioniert am besten mit symmetrischen Objekten wie Flaschen.</translation>
    </message>
    <message>
        <source>Rotation Mode</source>
        <translation>Drehmodus</translation>
    </message>
    <message>
        <source>You can rotate the image by clicking and dragging your mouse in the view when this mode is active.
The angle depends on the angular change seen from the view center.
Hotkey: R</source>
        <translation>Ist dieser Modus aktiv, drehen Sie das Bild durch Klicken und Ziehen mit der Maus in der Ansicht.
Der Winkel ergibt sich aus der Winkeländerung, von der Mitte der Ansicht aus gesehen.
Tastenkürzel: R</translation>
    </message>
    <message>
        <source>Alignment Mode</source>
        <translation>Ausrichtmodus</translation>
    </message>
    <message>
        <source>Allows to align (rotate) the image with a vertical or horizontal element in the image.
Click on a starting and an end point.
Hotkey: T</source>
        <translation>Richtet das Bild durch Drehen an einem senkrechten oder waagerechten Element im Bild aus.
Klicken Sie auf einen Anfangs- und einen Endpunkt.
Tastenkürzel: T</translation>
    </message>
    <message>
        <source>Rotation:</source>
        <translation>Drehung:</translation>
    </message>
    <message>
        <source>Artificial Shadow</source>
        <translation>Künstlicher Schatten</translation>
    </message>
    <message>
        <source>Shadow Intensity:</source>
        <translation>Schattenstärke:</translation>
    </message>
    <message>
        <source>Shadow Blur:</source>
        <translation>Schattenunschärfe:</translation>
    </message>
    <message>
        <source>Mask Vertical Offset:</source>
        <translation>Maskenversatz vertikal:</translation>
    </message>
</context>
<context>
    <name>navigation_panel</name>
    <message>
        <source>Navigator</source>
        <translation>Navigator</translation>
    </message>
    <message>
        <source>Change the background brightness of the viewport</source>
        <translation>Helligkeit des Hintergrunds der Ansicht ändern</translation>
    </message>
    <message>
        <source>Open the external view.
The external view is a window that mirrors the viewport. It can be used e.g. to display a preview to the customer.</source>
        <translation>Externe Ansicht öffnen.
Die externe Ansicht ist ein Fenster, das die Ansicht spiegelt. Damit lässt sich z. B. dem Kunden eine Vorschau zeigen.</translation>
    </message>
    <message>
        <source>Pick a color for use in Tarnell. Left click to pick, press Escape to abort.</source>
        <translation>Eine Farbe für Tarnell aufnehmen. Linksklick zum Aufnehmen, Esc zum Abbrechen.</translation>
    </message>
    <message>
        <source>Change the viewport zoom level to the selected percentage</source>
        <translation>Zoomstufe der Ansicht auf den gewählten Prozentwert setzen</translation>
    </message>
    <message>
        <source>Set the viewport zoom level to 100%
(each image pixel has the size of a screen pixel, &quot;1:1&quot;)</source>
        <translation>Zoomstufe der Ansicht auf 100 % setzen
(jedes Bildpixel ist so groß wie ein Bildschirmpixel, „1:1“)</translation>
    </message>
    <message>
        <source>Fit</source>
        <comment>Button in Navigator panel</comment>
        <translation>Einpassen</translation>
    </message>
    <message>
        <source>Fix the image into the viewport</source>
        <translation>Bild in die Ansicht einpassen</translation>
    </message>
    <message>
        <source>Move to change the viewport zoom level</source>
        <translation>Verschieben, um die Zoomstufe der Ansicht zu ändern</translation>
    </message>
</context>
<context>
    <name>output_naming</name>
    <message>
        <source>The output postfix must not contain &quot;/&quot;.</source>
        <translation>Das Ausgabesuffix darf kein „/“ enthalten.</translation>
    </message>
    <message>
        <source>The output postfix must not contain &quot;..&quot;.</source>
        <translation>Das Ausgabesuffix darf kein „..“ enthalten.</translation>
    </message>
    <message>
        <source>The output postfix must not contain control characters.</source>
        <translation>Das Ausgabesuffix darf keine Steuerzeichen enthalten.</translation>
    </message>
</context>
<context>
    <name>panel_rows</name>
    <message>
        <source>All Supported Image Files</source>
        <translation>Alle unterstützten Bilddateien</translation>
    </message>
</context>
<context>
    <name>photo_panel</name>
    <message>
        <source>Photo</source>
        <translation>Foto</translation>
    </message>
    <message>
        <source>Shift</source>
        <translation>Versatz</translation>
    </message>
    <message>
        <source>Scale</source>
        <translation>Skalierung</translation>
    </message>
    <message>
        <source>Load a photo. This is the photo taken with a regular lighting setup.</source>
        <translation>Foto laden. Das ist das Foto, das mit der normalen Beleuchtung aufgenommen wurde.</translation>
    </message>
    <message>
        <source>Load previous photo (alphabetically)</source>
        <translation>Vorheriges Foto laden (alphabetisch)</translation>
    </message>
    <message>
        <source>Load next photo (alphabetically)</source>
        <translation>Nächstes Foto laden (alphabetisch)</translation>
    </message>
    <message>
        <source>Shift foreground image relative to the background image</source>
        <translation>Vordergrundbild gegenüber dem Hintergrundbild verschieben</translation>
    </message>
    <message>
        <source>Fit the foreground image into the background image</source>
        <translation>Vordergrundbild in das Hintergrundbild einpassen</translation>
    </message>
    <message>
        <source>Detect Newcomer</source>
        <translation>Neue Fotos öffnen</translation>
    </message>
    <message>
        <source>Automatically open new images when they appear in the folder of the currently loaded photo.
All current settings will be transferred to the new photo.</source>
        <translation>Neue Bilder automatisch öffnen, sobald sie im Ordner des geladenen Fotos erscheinen.
Alle aktuellen Einstellungen werden auf das neue Foto übertragen.</translation>
    </message>
    <message>
        <source>Auto Save</source>
        <translation>Auto-Speichern</translation>
    </message>
    <message>
        <source>Automatically save the composite image before loading a new photo</source>
        <translation>Komposition vor dem Laden eines neuen Fotos automatisch speichern</translation>
    </message>
    <message>
        <source>Ignore orientation</source>
        <translation>Ausrichtung ignorieren</translation>
    </message>
    <message>
        <source>Ignore orientation the photo was taken with when loading it.</source>
        <translation>Beim Laden die Ausrichtung ignorieren, mit der das Foto aufgenommen wurde.</translation>
    </message>
    <message>
        <source>LUT:</source>
        <translation>LUT:</translation>
    </message>
    <message>
        <source>Load a lookup table with will be applied to the foreground image</source>
        <translation>LUT laden, die auf das Vordergrundbild angewendet wird</translation>
    </message>
    <message>
        <source>Remove loaded lookup table</source>
        <translation>Geladene LUT entfernen</translation>
    </message>
    <message>
        <source>Enable/Disable loaded lookup table</source>
        <translation>Geladene LUT ein-/ausschalten</translation>
    </message>
    <message>
        <source>Scale foreground image relative to the background image</source>
        <translation>Vordergrundbild gegenüber dem Hintergrundbild skalieren</translation>
    </message>
    <message>
        <source>Adjust lookup table intensity</source>
        <translation>Stärke der LUT einstellen</translation>
    </message>
    <message>
        <source>Open Photo</source>
        <translation>Foto öffnen</translation>
    </message>
    <message>
        <source>Open Lookup Table</source>
        <translation>LUT öffnen</translation>
    </message>
</context>
<context>
    <name>photo_workflow</name>
    <message>
        <source>There&apos;s no output image which could be saved.
You need to load a photo first.</source>
        <translation>Es gibt kein Ergebnisbild, das gespeichert werden könnte.
Laden Sie zuerst ein Foto.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Use current settings or settings from brush files?</source>
        <translation>Aktuelle Einstellungen oder Einstellungen aus den Pinseldateien verwenden?</translation>
    </message>
    <message>
        <source>Do you want to use the current settings for every image or use the brush files with existing settings?</source>
        <translation>Möchten Sie die aktuellen Einstellungen für alle Bilder verwenden oder die vorhandenen Einstellungen aus den Pinseldateien?</translation>
    </message>
    <message>
        <source>Current settings</source>
        <translation>Aktuelle Einstellungen</translation>
    </message>
    <message>
        <source>Settings from brush files</source>
        <translation>Einstellungen aus Pinseldateien</translation>
    </message>
    <message>
        <source>Brush not saved</source>
        <translation>Pinsel nicht gespeichert</translation>
    </message>
    <message>
        <source>The brush file &quot;%1&quot; could not be written (%2).
The corrections stay in memory; save again before leaving this photo.</source>
        <translation>Die Pinseldatei „%1“ konnte nicht geschrieben werden (%2).
Die Korrekturen bleiben im Speicher; speichern Sie erneut, bevor Sie dieses Foto verlassen.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be written: %2</source>
        <translation>„%1“ nicht geschrieben: %2</translation>
    </message>
    <message>
        <source>Corrections not saved</source>
        <translation>Korrekturen nicht gespeichert</translation>
    </message>
    <message>
        <source>The brush file &quot;%1&quot; cannot be written (%2).
Leaving &quot;%3&quot; now discards its corrections.</source>
        <translation>Die Pinseldatei „%1“ kann nicht geschrieben werden (%2).
Wenn Sie „%3“ jetzt verlassen, werden seine Korrekturen verworfen.</translation>
    </message>
    <message>
        <source>Stay on this photo</source>
        <translation>Bei diesem Foto bleiben</translation>
    </message>
    <message>
        <source>Leave and discard</source>
        <translation>Verlassen und verwerfen</translation>
    </message>
    <message>
        <source>The corrections of these photos could not be saved and are only in memory:
%1
Closing discards them.</source>
        <translation>Die Korrekturen dieser Fotos konnten nicht gespeichert werden und sind nur im Speicher:
%1
Beim Schließen werden sie verworfen.</translation>
    </message>
    <message>
        <source>Stay</source>
        <translation>Bleiben</translation>
    </message>
    <message>
        <source>Close and discard</source>
        <translation>Schließen und verwerfen</translation>
    </message>
    <message>
        <source>The brush file &quot;%1&quot; cannot be written (%2).
Closing now discards the corrections of &quot;%3&quot;.</source>
        <translation>Die Pinseldatei „%1“ kann nicht geschrieben werden (%2).
Wenn Sie jetzt schließen, werden die Korrekturen von „%3“ verworfen.</translation>
    </message>
    <message>
        <source>Folder being saved</source>
        <translation>Ordner wird gespeichert</translation>
    </message>
    <message>
        <source>Wait until the folder is saved, or press Cancel in the saving window; then try again.</source>
        <translation>Warten Sie, bis der Ordner gespeichert ist, oder klicken Sie im Speicherfenster auf „Abbrechen“; versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>Corrections kept in memory</source>
        <translation>Korrekturen im Speicher behalten</translation>
    </message>
    <message>
        <source>The brush file &quot;%1&quot; could not be written (%2), so the corrections of &quot;%3&quot; are not saved. They are kept in memory while the program runs and come back when the photo is opened again.</source>
        <translation>Die Pinseldatei „%1“ konnte nicht geschrieben werden (%2), daher sind die Korrekturen von „%3“ nicht gespeichert. Sie bleiben im Speicher, solange das Programm läuft, und kehren zurück, wenn das Foto wieder geöffnet wird.</translation>
    </message>
    <message>
        <source>Brush not applied</source>
        <translation>Pinsel nicht angewendet</translation>
    </message>
    <message>
        <source>The brush file &quot;%1&quot; is %2 × %3 pixels but the photo is %4 × %5 pixels, so its corrections were not applied. The file is left as it is.</source>
        <translation>Die Pinseldatei „%1“ hat %2 × %3 Pixel, das Foto aber %4 × %5 Pixel; ihre Korrekturen wurden daher nicht angewendet. Die Datei bleibt unverändert.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is %2 × %3 pixels, the photo %4 × %5</source>
        <translation>„%1“ hat %2 × %3 Pixel, das Foto %4 × %5</translation>
    </message>
    <message>
        <source>There is no image loaded which could be removed.</source>
        <translation>Es ist kein Bild geladen, das entfernt werden könnte.</translation>
    </message>
    <message>
        <source>Delete image?</source>
        <translation>Bild löschen?</translation>
    </message>
    <message>
        <source>Do you really want to delete this photo, brush and saved results?</source>
        <translation>Möchten Sie dieses Foto, den Pinsel und die gespeicherten Ergebnisse wirklich löschen?</translation>
    </message>
    <message>
        <source>Some files could not be removed:
%1</source>
        <translation>Einige Dateien konnten nicht entfernt werden:
%1</translation>
    </message>
    <message>
        <source>The border is too big for the image size.
The image width and height values have to be at least twice as high as the border size value.</source>
        <translation>Der Rand ist für die Bildgröße zu groß.
Breite und Höhe des Bilds müssen mindestens doppelt so groß sein wie der Rand.</translation>
    </message>
    <message>
        <source>Some files could not be saved:
%1</source>
        <translation>Einige Dateien konnten nicht gespeichert werden:
%1</translation>
    </message>
    <message>
        <source>There is no output name for this photo.</source>
        <translation>Für dieses Foto gibt es keinen Ausgabenamen.</translation>
    </message>
    <message>
        <source>Save Image</source>
        <translation>Bild speichern</translation>
    </message>
    <message>
        <source>Photo not loaded</source>
        <translation>Foto nicht geladen</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be read.</source>
        <translation>„%1“ konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be read. It is tried again when the file changes.</source>
        <translation>„%1“ konnte nicht gelesen werden. Sobald sich die Datei ändert, wird es erneut versucht.</translation>
    </message>
    <message>
        <source>Photo being loaded</source>
        <translation>Foto wird geladen</translation>
    </message>
    <message>
        <source>Wait until the photo from the companion application or the watched folder is shown, then try again.</source>
        <translation>Warten Sie, bis das Foto der Begleitanwendung oder aus dem überwachten Ordner angezeigt wird, und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>Failed to save &apos;%1&apos;: %2.</source>
        <translation>Speichern von &apos;%1&apos; fehlgeschlagen: %2.</translation>
    </message>
    <message>
        <source>The brush file %1 could not be written: %2</source>
        <translation>Die Pinseldatei %1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Told already: %1</source>
        <translation>Bereits gemeldet: %1</translation>
    </message>
    <message>
        <source>&apos;%1&apos; was saved without its tags: %2.</source>
        <translation>&apos;%1&apos; wurde ohne seine Metadaten gespeichert: %2.</translation>
    </message>
    <message>
        <source>The metadata tool stopped answering: saving without tags.</source>
        <translation>Das Metadaten-Werkzeug antwortet nicht mehr: es wird ohne Metadaten gespeichert.</translation>
    </message>
    <message>
        <source>Saved without tags</source>
        <translation>Ohne Metadaten gespeichert</translation>
    </message>
    <message>
        <source>The pictures were saved, but these files are without their tags:
%1</source>
        <translation>Die Bilder wurden gespeichert, aber diese Dateien sind ohne ihre Metadaten:
%1</translation>
    </message>
    <message>
        <source>The brush file %1 was saved without its settings: %2</source>
        <translation>Die Pinseldatei %1 wurde ohne ihre Einstellungen gespeichert: %2</translation>
    </message>
    <message>
        <source>Settings not read</source>
        <translation>Einstellungen nicht gelesen</translation>
    </message>
    <message>
        <source>The settings of &quot;%1&quot; could not be read from the brush file &quot;%2&quot; (%3). The settings on screen are not its own: it is not saved with them unless you save it yourself, and its brush file is left as it is.</source>
        <translation>Die Einstellungen von „%1“ konnten nicht aus der Pinseldatei „%2“ gelesen werden (%3). Die Einstellungen auf dem Bildschirm sind nicht seine eigenen: Mit ihnen wird es nur gespeichert, wenn Sie es selbst speichern, und seine Pinseldatei bleibt, wie sie ist.</translation>
    </message>
    <message>
        <source>&quot;%1&quot;: its settings could not be read (%2)</source>
        <translation>„%1“: Einstellungen nicht gelesen (%2)</translation>
    </message>
    <message>
        <source>its settings could not be read (%1), and the settings on screen, which are not its photo&apos;s, would replace them; it is left as it is</source>
        <translation>seine Einstellungen konnten nicht gelesen werden (%1), und die Einstellungen auf dem Bildschirm, die nicht die seines Fotos sind, würden sie ersetzen; sie bleibt, wie sie ist</translation>
    </message>
    <message>
        <source>The metadata tool stopped answering: until you save a photo yourself, photos are loaded and saved without their tags.</source>
        <translation>Das Metadaten-Werkzeug antwortet nicht mehr: Bis Sie selbst ein Foto speichern, werden Fotos ohne ihre Metadaten geladen und gespeichert.</translation>
    </message>
    <message>
        <source>its settings could not be read from its brush file (%1)</source>
        <translation>seine Einstellungen konnten nicht aus seiner Pinseldatei gelesen werden (%1)</translation>
    </message>
</context>
<context>
    <name>problem_lines</name>
    <message>
        <source>Could not save %1: %2</source>
        <translation>%1 nicht gespeichert: %2</translation>
    </message>
    <message>
        <source>Could not save: %1</source>
        <translation>Nicht gespeichert: %1</translation>
    </message>
    <message>
        <source>Could not save %1 files: %2</source>
        <translation>%1 Dateien nicht gespeichert: %2</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1 files: %2</source>
        <translation>%1 Dateien: %2</translation>
    </message>
</context>
<context>
    <name>problem_notice</name>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>1 earlier problem; all in the log window (Ctrl+Shift+L)</source>
        <translation>1 früheres Problem; alles im Protokollfenster (Strg+Umschalt+L)</translation>
    </message>
    <message>
        <source>%1 earlier problems; all in the log window (Ctrl+Shift+L)</source>
        <translation>%1 frühere Probleme; alles im Protokollfenster (Strg+Umschalt+L)</translation>
    </message>
    <message>
        <source>The whole text is in the log window (Ctrl+Shift+L)</source>
        <translation>Der ganze Text steht im Protokollfenster (Strg+Umschalt+L)</translation>
    </message>
</context>
<context>
    <name>save_formats</name>
    <message>
        <source>the folder is not writable</source>
        <translation>der Ordner ist nicht beschreibbar</translation>
    </message>
    <message>
        <source>the file could not be written</source>
        <translation>die Datei konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>the folder does not exist</source>
        <translation>der Ordner existiert nicht</translation>
    </message>
    <message>
        <source>a folder has that name</source>
        <translation>ein Ordner trägt diesen Namen</translation>
    </message>
    <message>
        <source>no temporary name is free</source>
        <translation>kein temporärer Name ist frei</translation>
    </message>
    <message>
        <source>the written file could not take its name: %1</source>
        <translation>die geschriebene Datei konnte ihren Namen nicht erhalten: %1</translation>
    </message>
    <message>
        <source>the file could not be written: %1</source>
        <translation>die Datei konnte nicht geschrieben werden: %1</translation>
    </message>
</context>
<context>
    <name>save_panel</name>
    <message>
        <source>px</source>
        <translation>px</translation>
    </message>
    <message>
        <source>%</source>
        <translation>%</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Select image output directory. All processed images will be saved into this folder.</source>
        <translation>Ausgabeordner wählen. Alle bearbeiteten Bilder werden in diesem Ordner gespeichert.</translation>
    </message>
    <message>
        <source>Output Size</source>
        <translation>Ausgabegröße</translation>
    </message>
    <message>
        <source>Keep original size</source>
        <translation>Originalgröße beibehalten</translation>
    </message>
    <message>
        <source>Save the result in the size of the loaded foreground photo (background mode black, white or transparent) or in the size of the background photo</source>
        <translation>Ergebnis in der Größe des geladenen Vordergrundfotos (Hintergrund schwarz, weiß oder transparent) oder in der Größe des Hintergrundbilds speichern</translation>
    </message>
    <message>
        <source>Subject size relative options:</source>
        <translation>Optionen relativ zur Motivgröße:</translation>
    </message>
    <message>
        <source>Show the subjects bounding box as a turquoise rectangle which snaps to the first pixel which is not fully transparent.
When the background mode is set to black, white or transparent, this area is significant for all Output Size modes but the first.</source>
        <translation>Zeigt den Begrenzungsrahmen des Motivs als türkises Rechteck, das am ersten nicht voll transparenten Pixel einrastet.
Ist der Hintergrund schwarz, weiß oder transparent, bestimmt dieser Bereich alle Modi der Ausgabegröße außer dem ersten.</translation>
    </message>
    <message>
        <source>Use Shrink Mask rectangle instead of automatic
bounding box to determine subject size</source>
        <translation>Zuschnittrahmen statt des automatischen
Begrenzungsrahmens für die Motivgröße verwenden</translation>
    </message>
    <message>
        <source>X:</source>
        <translation>X:</translation>
    </message>
    <message>
        <source>Save the image in a specific size.
When the background mode is black, white or transparent, you can add some space around the cropped subject.
The bounding box of the subject can be displayed by the turquoise rectangle button.</source>
        <translation>Bild in einer bestimmten Größe speichern.
Ist der Hintergrund schwarz, weiß oder transparent, können Sie Raum um das freigestellte Motiv hinzufügen.
Der Begrenzungsrahmen des Motivs lässt sich mit der Schaltfläche mit dem türkisen Rechteck anzeigen.</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y:</translation>
    </message>
    <message>
        <source>Fit</source>
        <comment>Mode in Save panel</comment>
        <translation>Einpassen</translation>
    </message>
    <message>
        <source>Fill</source>
        <comment>Mode in Save panel</comment>
        <translation>Füllen</translation>
    </message>
    <message>
        <source>Select scaling mode.
Fit: Keep aspect ratio of the subjects bounding box and fit it into the specified size as large as possible.
Fill: Same as Fit and fill the canvas with the background color to the specified size.</source>
        <translation>Skalierungsmodus wählen.
Einpassen: Seitenverhältnis des Begrenzungsrahmens beibehalten und das Motiv so groß wie möglich in die angegebene Größe einpassen.
Füllen: Wie Einpassen, dazu wird die Fläche bis zur angegebenen Größe mit der Hintergrundfarbe gefüllt.</translation>
    </message>
    <message>
        <source>incl. padding:</source>
        <translation>Rand:</translation>
    </message>
    <message>
        <source>Keep size of subject</source>
        <translation>Motivgröße beibehalten</translation>
    </message>
    <message>
        <source>Crop the resulting image to the first pixel which is not fully transparent and add a margin around the subject if needed.
The bounding box of the subject can be displayed by the turquoise rectangle button.</source>
        <translation>Ergebnis bis zum ersten nicht voll transparenten Pixel zuschneiden und bei Bedarf einen Rand um das Motiv hinzufügen.
Der Begrenzungsrahmen des Motivs lässt sich mit der Schaltfläche mit dem türkisen Rechteck anzeigen.</translation>
    </message>
    <message>
        <source>plus margin:</source>
        <translation>+ Rand:</translation>
    </message>
    <message>
        <source>Keep size, only center subject</source>
        <translation>Größe beibehalten, Motiv zentrieren</translation>
    </message>
    <message>
        <source>Crop the subject and center it in a canvas which has the size of the original image.
The bounding box of the subject can be displayed by the turquoise rectangle button.</source>
        <translation>Motiv freistellen und auf einer Fläche in der Größe des Originalbilds zentrieren.
Der Begrenzungsrahmen des Motivs lässt sich mit der Schaltfläche mit dem türkisen Rechteck anzeigen.</translation>
    </message>
    <message>
        <source>choose directory to save images to</source>
        <translation>Ordner zum Speichern der Bilder wählen</translation>
    </message>
</context>
<context>
    <name>sv_dialog_saving</name>
    <message>
        <source>Saving...</source>
        <translation>Wird gespeichert …</translation>
    </message>
    <message>
        <source>Saving... please wait.</source>
        <translation>Wird gespeichert … bitte warten.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>%1s / ~%2s</source>
        <translation>%1 s / ~%2 s</translation>
    </message>
</context>
<context>
    <name>sv_dialog_settings</name>
    <message>
        <source>You can optionally reserve a certain amount of memory to keep the most recent images loaded for faster switching between them.
The memory is an upper limit and not immediatly reserved. Also only up to 95% of physical memory will be used.</source>
        <translation>Sie können Arbeitsspeicher vorsehen, um die zuletzt verwendeten Bilder geladen zu halten und schneller zwischen ihnen zu wechseln.
Der Wert ist eine Obergrenze und wird nicht sofort belegt. Es werden höchstens 95 % des physischen Speichers genutzt.</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Output Format:</source>
        <translation>Ausgabeformat:</translation>
    </message>
    <message>
        <source>PNG</source>
        <translation>PNG</translation>
    </message>
    <message>
        <source>TIFF</source>
        <translation>TIFF</translation>
    </message>
    <message>
        <source>JPEG</source>
        <translation>JPEG</translation>
    </message>
    <message>
        <source>BMP</source>
        <translation>BMP</translation>
    </message>
    <message>
        <source>Compression:</source>
        <translation>Komprimierung:</translation>
    </message>
    <message>
        <source>Quality:</source>
        <translation>Qualität:</translation>
    </message>
    <message>
        <source>Suffix for output files:</source>
        <translation>Suffix für Ausgabedateien:</translation>
    </message>
    <message>
        <source>Reopen last files on program start</source>
        <translation>Beim Start die zuletzt geöffneten Dateien laden</translation>
    </message>
    <message>
        <source>Append background name to filename</source>
        <translation>Namen des Hintergrunds an den Dateinamen anhängen</translation>
    </message>
    <message>
        <source>Keep brush when switching images</source>
        <translation>Pinsel beim Bildwechsel beibehalten</translation>
    </message>
    <message>
        <source>Mouse wheel speed:</source>
        <translation>Mausrad-Geschwindigkeit:</translation>
    </message>
    <message>
        <source>Use custom CPU core count:</source>
        <translation>Eigene Anzahl CPU-Kerne:</translation>
    </message>
    <message>
        <source>Disable color recovery and desaturation with the white brush</source>
        <translation>„Farben zurückholen“ und Entsättigen beim weißen Pinsel abschalten</translation>
    </message>
    <message>
        <source>Some color profiles are not compatible with all output formats.
In this case another color profile must be used. Use:</source>
        <translation>Manche Farbprofile sind nicht mit allen Ausgabeformaten kompatibel.
Dann muss ein anderes Farbprofil verwendet werden. Verwenden:</translation>
    </message>
    <message>
        <source>sRGB</source>
        <translation>sRGB</translation>
    </message>
    <message>
        <source>AdobeRGB</source>
        <translation>AdobeRGB</translation>
    </message>
    <message>
        <source>Auto save only immediately after loading an image</source>
        <translation>Auto-Speichern nur direkt nach dem Laden eines Bilds</translation>
    </message>
    <message>
        <source>When this option is active the &quot;Auto Save&quot; feature will only save the result directly after an image has been loaded.
This means that changes to the image are not saved. This mode is only for some special usage cases like photo booths.
Unchecked (the default) means that the image is saved before loading another image or quitting the application.</source>
        <translation>Ist diese Option aktiv, speichert „Auto-Speichern“ das Ergebnis nur direkt nach dem Laden eines Bilds.
Änderungen am Bild werden also nicht gespeichert. Dieser Modus ist nur für besondere Einsätze wie Fotoboxen gedacht.
Ist sie ausgeschaltet (Standard), wird das Bild gespeichert, bevor ein anderes Bild geladen oder die Anwendung beendet wird.</translation>
    </message>
    <message>
        <source>Clears the fallback brush.</source>
        <translation>Entfernt den Standardpinsel.</translation>
    </message>
    <message>
        <source>Fallback brush:</source>
        <translation>Standardpinsel:</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Sprache:</translation>
    </message>
    <message>
        <source>Transparency grid size:</source>
        <translation>Größe des Transparenzrasters:</translation>
    </message>
    <message>
        <source>Transparency grid colors:</source>
        <translation>Farben des Transparenzrasters:</translation>
    </message>
    <message>
        <source>Remove color information of fully transparent pixels</source>
        <translation>Farbinformation voll transparenter Pixel entfernen</translation>
    </message>
    <message>
        <source>Fills all fully transparent pixels (A: 0) with white. Often improves file size and/or saving time.</source>
        <translation>Füllt alle voll transparenten Pixel (A: 0) mit Weiß. Verbessert oft Dateigröße und/oder Speicherdauer.</translation>
    </message>
    <message>
        <source>Pick Tarnell color metadata</source>
        <translation>Farbe für Tarnell-Metadaten aufnehmen</translation>
    </message>
    <message>
        <source>Last images buffer (in MB):</source>
        <translation>Puffer für letzte Bilder (in MB):</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Open Fallback Brush</source>
        <translation>Standardpinsel öffnen</translation>
    </message>
    <message>
        <source>Brush (*.brush)</source>
        <translation>Pinsel (*.brush)</translation>
    </message>
    <message>
        <source>Currently a total of %1 MB of %2 MB physical memory are available.
%3 currently uses %4 MB. With a full buffer and the currently
loaded images it would use %5 MB which is %6% of the available memory.</source>
        <translation>Derzeit sind insgesamt %1 MB von %2 MB physischem Speicher verfügbar.
%3 belegt derzeit %4 MB. Mit vollem Puffer und den gerade
geladenen Bildern wären es %5 MB, also %6 % des verfügbaren Speichers.</translation>
    </message>
    <message>
        <source>Invalid Selection</source>
        <translation>Ungültige Auswahl</translation>
    </message>
    <message>
        <source>You need to select at least one output format.</source>
        <translation>Wählen Sie mindestens ein Ausgabeformat.</translation>
    </message>
    <message>
        <source>Invalid PNG Compression Setting</source>
        <translation>Ungültige PNG-Komprimierung</translation>
    </message>
    <message>
        <source>PNG Compression Strength Setting not recognized.
Enter a number between 0 and 9.</source>
        <translation>Die PNG-Komprimierungsstufe wurde nicht erkannt.
Geben Sie eine Zahl zwischen 0 und 9 ein.</translation>
    </message>
    <message>
        <source>Invalid JPEG Quality Setting</source>
        <translation>Ungültige JPEG-Qualität</translation>
    </message>
    <message>
        <source>JPEG Quality Setting not recognized.
Enter a number between 1 and 100.</source>
        <translation>Die JPEG-Qualität wurde nicht erkannt.
Geben Sie eine Zahl zwischen 1 und 100 ein.</translation>
    </message>
    <message>
        <source>Invalid Suffix Setting</source>
        <translation>Ungültiges Suffix</translation>
    </message>
    <message>
        <source>Enter a suffix without &quot;/&quot;, &quot;..&quot; or control characters.</source>
        <translation>Geben Sie ein Suffix ohne „/“, „..“ und Steuerzeichen ein.</translation>
    </message>
</context>
<context>
    <name>theme_strip</name>
    <message>
        <source>Theme</source>
        <translation>Vorlagen</translation>
    </message>
    <message>
        <source>Create a new theme from current lookup table (Photo section) and background image</source>
        <translation>Neue Vorlage aus der aktuellen LUT (Bereich Foto) und dem Hintergrundbild erstellen</translation>
    </message>
    <message>
        <source>Delete theme?</source>
        <translation>Vorlage löschen?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this theme?</source>
        <translation>Möchten Sie diese Vorlage wirklich löschen?</translation>
    </message>
</context>
<context>
    <name>widget_theme</name>
    <message>
        <source>Apply theme (loads lookup table and background image)</source>
        <translation>Vorlage anwenden (lädt LUT und Hintergrundbild)</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Update theme with current lookup table (Photo section) and background image</source>
        <translation>Vorlage mit der aktuellen LUT (Bereich Foto) und dem Hintergrundbild aktualisieren</translation>
    </message>
    <message>
        <source>Delete theme</source>
        <translation>Vorlage löschen</translation>
    </message>
</context>
<context>
    <name>widget_thumbnail</name>
    <message>
        <source>Load this photo and mask combination.</source>
        <translation>Diese Kombination aus Foto und Maske laden.</translation>
    </message>
</context>
<context>
    <name>write_reasons</name>
    <message>
        <source>permission denied</source>
        <translation>keine Berechtigung</translation>
    </message>
    <message>
        <source>the disk is read-only</source>
        <translation>der Datenträger ist schreibgeschützt</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>der Datenträger ist voll</translation>
    </message>
</context>
<context>
    <name>tag_reasons</name>
    <message>
        <source>the metadata tool failed</source>
        <translation>das Metadaten-Werkzeug ist ausgefallen</translation>
    </message>
    <message>
        <source>the metadata tool stopped answering</source>
        <translation>das Metadaten-Werkzeug antwortet nicht mehr</translation>
    </message>
    <message>
        <source>the metadata tool could not write them</source>
        <translation>das Metadaten-Werkzeug konnte sie nicht schreiben</translation>
    </message>
</context>
</TS>
