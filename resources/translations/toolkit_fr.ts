<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>QObject</name>
    <message>
        <source>Application language changed</source>
        <translation>Langue de l&apos;application modifiée</translation>
    </message>
    <message>
        <source>The application language has been changed.
The application needs to be restarted to use the new language.</source>
        <translation>La langue de l&apos;application a été modifiée.
L&apos;application doit être redémarrée pour utiliser la nouvelle langue.</translation>
    </message>
    <message>
        <source>Continue working</source>
        <translation>Continuer à travailler</translation>
    </message>
    <message>
        <source>Quit now</source>
        <translation>Quitter maintenant</translation>
    </message>
    <message>
        <source>Out Of Memory while creating an image.</source>
        <translation>Mémoire insuffisante pour créer une image.</translation>
    </message>
    <message>
        <source>There seems to be not enough usable memory.
You can work with smaller images or use a 64-bit version of this program to avoid this problem. %1 %2</source>
        <translation>La mémoire utilisable semble insuffisante.
Travaillez avec des images plus petites ou utilisez une version 64 bits de ce programme pour éviter ce problème. %1 %2</translation>
    </message>
    <message>
        <source>Application Information</source>
        <translation>Informations sur l&apos;application</translation>
    </message>
    <message>
        <source>Fatal error</source>
        <translation>Erreur fatale</translation>
    </message>
    <message>
        <source>%1 encountered a fatal error and must be terminated:
%2</source>
        <translation>%1 a rencontré une erreur fatale et doit être fermé :
%2</translation>
    </message>
</context>
<context>
    <name>kiv::application_log</name>
    <message>
        <source>Application Log</source>
        <translation>Journal de l&apos;application</translation>
    </message>
    <message>
        <source>Save to disk</source>
        <translation>Enregistrer sur le disque</translation>
    </message>
    <message>
        <source>Clear log</source>
        <translation>Effacer le journal</translation>
    </message>
    <message>
        <source>Network report</source>
        <translation>Rapport réseau</translation>
    </message>
    <message>
        <source>Failed to save application logs</source>
        <translation>Échec de l&apos;enregistrement du journal de l&apos;application</translation>
    </message>
    <message>
        <source>Can&apos;t save the application logs to
%1

You might not have write permission or the disk might be full.</source>
        <translation>Impossible d&apos;enregistrer le journal de l&apos;application dans
%1

Vous n&apos;avez peut-être pas le droit d&apos;écriture ou le disque est peut-être plein.</translation>
    </message>
    <message>
        <source>Failed to write the complete application logs to
%1

Could only write %2/%3 bytes. The disk might be full.</source>
        <translation>Impossible d&apos;écrire le journal complet de l&apos;application dans
%1

Seuls %2/%3 octets ont pu être écrits. Le disque est peut-être plein.</translation>
    </message>
    <message>
        <source>Application logs saved</source>
        <translation>Journal de l&apos;application enregistré</translation>
    </message>
    <message>
        <source>The application logs were saved to
%1</source>
        <translation>Le journal de l&apos;application a été enregistré dans
%1</translation>
    </message>
    <message>
        <source>Clear application logs</source>
        <translation>Effacer le journal de l&apos;application</translation>
    </message>
    <message>
        <source>Do you really want to clear the application logs?</source>
        <translation>Voulez-vous vraiment effacer le journal de l&apos;application ?</translation>
    </message>
    <message>
        <source>Filter...</source>
        <translation>Filtrer...</translation>
    </message>
</context>
<context>
    <name>kiv::dialog_3rd_part_lib_info</name>
    <message>
        <source>About 3rd party libraries</source>
        <translation>À propos des bibliothèques tierces</translation>
    </message>
    <message>
        <source>%1 uses the following open source and/or 3rd party libraries:</source>
        <translation>%1 utilise les bibliothèques open source et tierces suivantes :</translation>
    </message>
    <message>
        <source>This software dynamically links to Qt which is licensed under the LGPL license.</source>
        <translation>Ce logiciel est lié dynamiquement à Qt, distribué sous licence LGPL.</translation>
    </message>
    <message>
        <source>The source code for Qt SDK can be found at %1.</source>
        <translation>Le code source du SDK Qt se trouve à l&apos;adresse %1.</translation>
    </message>
</context>
<context>
    <name>kiv::dialog_about</name>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Version :</translation>
    </message>
    <message>
        <source>Webseite:</source>
        <translation>Site web :</translation>
    </message>
    <message>
        <source>Click here for 3rd party library information</source>
        <translation>Cliquez ici pour les informations sur les bibliothèques tierces</translation>
    </message>
    <message>
        <source>Made for photographers who shoot on coloured backdrops. %1</source>
        <translation>Conçu pour les photographes qui travaillent sur fond coloré. %1</translation>
    </message>
</context>
<context>
    <name>kiv::load_refusal</name>
    <message>
        <source>The file ends before its picture does.</source>
        <translation>Le fichier s&apos;arrête avant la fin de son image.</translation>
    </message>
    <message>
        <source>The file ends before its header does.</source>
        <translation>Le fichier s&apos;arrête avant la fin de son en-tête.</translation>
    </message>
    <message>
        <source>Its header is damaged.</source>
        <translation>Son en-tête est endommagé.</translation>
    </message>
    <message>
        <source>Its header gives no picture size.</source>
        <translation>Son en-tête ne donne pas la taille de l&apos;image.</translation>
    </message>
    <message>
        <source>Its header promises %1 x %2 pixels, more than any photo has.</source>
        <translation>Son en-tête annonce %1 x %2 pixels, plus qu&apos;aucune photo n&apos;en a.</translation>
    </message>
    <message>
        <source>Its picture needs %1 MB, more than the %2 MB of memory available.</source>
        <translation>Son image demande %1 Mo, plus que les %2 Mo de mémoire disponibles.</translation>
    </message>
    <message>
        <source>Its tiles of %1 x %2 pixels are far larger than its picture of %3 x %4.</source>
        <translation>Ses tuiles de %1 x %2 pixels sont bien plus grandes que son image de %3 x %4.</translation>
    </message>
    <message>
        <source>Its picture data is stored in a way this program cannot decode.</source>
        <translation>Les données de son image sont stockées d&apos;une façon que ce programme ne sait pas décoder.</translation>
    </message>
    <message>
        <source>Its picture data is damaged.</source>
        <translation>Les données de son image sont endommagées.</translation>
    </message>
    <message>
        <source>A strip of its picture has no data in the file.</source>
        <translation>Une bande de son image n&apos;a aucune donnée dans le fichier.</translation>
    </message>
    <message>
        <source>A tile of its picture has no data in the file.</source>
        <translation>Une tuile de son image n&apos;a aucune donnée dans le fichier.</translation>
    </message>
    <message>
        <source>A strip or tile of its picture decodes to more data than it holds, and a picture stored this way cannot be read whole.</source>
        <translation>Une bande ou une tuile de son image se décompresse en plus de données qu&apos;elle n&apos;en contient, et une image enregistrée ainsi ne peut pas être lue en entier.</translation>
    </message>
    <message>
        <source>Its colour profile of %1 MB is larger than this program takes.</source>
        <translation>Son profil de couleurs de %1 Mo est plus grand que ce que ce programme accepte.</translation>
    </message>
    <message>
        <source>Its tags hold %1 MB of data, more than this program takes for a picture of %2 x %3 pixels.</source>
        <translation>Ses balises contiennent %1 Mo de données, plus que ce programme n&apos;accepte pour une image de %2 x %3 pixels.</translation>
    </message>
    <message>
        <source>Its decoder gave no picture and no reason.</source>
        <translation>Son décodeur n&apos;a donné ni image ni raison.</translation>
    </message>
    <message>
        <source>Its decoding took more than %1 seconds of processor time.</source>
        <translation>Son décodage a pris plus de %1 secondes de temps processeur.</translation>
    </message>
    <message>
        <source>Its decoder did not finish within %1 seconds.</source>
        <translation>Son décodeur n&apos;a pas fini en %1 secondes.</translation>
    </message>
    <message>
        <source>Its decoder crashed or ran out of memory.</source>
        <translation>Son décodeur a planté ou manqué de mémoire.</translation>
    </message>
    <message>
        <source>Its decoder failed.</source>
        <translation>Son décodeur a échoué.</translation>
    </message>
    <message>
        <source>Its decoder could not be started.</source>
        <translation>Son décodeur n&apos;a pas pu être lancé.</translation>
    </message>
    <message>
        <source>Its decoder described a picture this program cannot take.</source>
        <translation>Son décodeur a décrit une image que ce programme ne peut pas accepter.</translation>
    </message>
    <message>
        <source>The decoder program moravel-decoder was not found.</source>
        <translation>Le programme de décodage moravel-decoder est introuvable.</translation>
    </message>
    <message>
        <source>Its pixels do not fit in memory.</source>
        <translation>Ses pixels ne tiennent pas en mémoire.</translation>
    </message>
    <message>
        <source>There is not enough memory to decode it.</source>
        <translation>La mémoire ne suffit pas pour le décoder.</translation>
    </message>
    <message>
        <source>The pixels could not be stored (out of memory?)</source>
        <translation>Les pixels n&apos;ont pas pu être stockés (mémoire insuffisante ?)</translation>
    </message>
    <message>
        <source>Its pixels could not be converted (out of memory?)</source>
        <translation>Ses pixels n&apos;ont pas pu être convertis (mémoire insuffisante ?)</translation>
    </message>
    <message>
        <source>Unsupported bits per pixel %1</source>
        <translation>Bits par pixel non pris en charge : %1</translation>
    </message>
    <message>
        <source>The PNG decoder could not start.</source>
        <translation>Le décodeur PNG n&apos;a pas pu démarrer.</translation>
    </message>
    <message>
        <source>The JPEG decoder could not start.</source>
        <translation>Le décodeur JPEG n&apos;a pas pu démarrer.</translation>
    </message>
    <message>
        <source>Camera RAW decoding failed: %1</source>
        <translation>Le décodage du fichier RAW a échoué : %1</translation>
    </message>
    <message>
        <source>It is a folder, not a file.</source>
        <translation>C&apos;est un dossier, pas un fichier.</translation>
    </message>
    <message>
        <source>It is not a regular file (a device or a pipe).</source>
        <translation>Ce n&apos;est pas un fichier ordinaire (un périphérique ou un tube).</translation>
    </message>
    <message>
        <source>It holds %1 MB, more than the %2 MB this kind of file may have.</source>
        <translation>Il contient %1 Mo, plus que les %2 Mo permis à ce type de fichier.</translation>
    </message>
    <message>
        <source>It became shorter while it was read.</source>
        <translation>Il a raccourci pendant sa lecture.</translation>
    </message>
    <message>
        <source>It cannot be found (%1).</source>
        <translation>Il est introuvable (%1).</translation>
    </message>
    <message>
        <source>It cannot be examined (%1).</source>
        <translation>Il ne peut pas être examiné (%1).</translation>
    </message>
    <message>
        <source>It cannot be opened (%1).</source>
        <translation>Il ne peut pas être ouvert (%1).</translation>
    </message>
    <message>
        <source>It cannot be read (%1).</source>
        <translation>Il ne peut pas être lu (%1).</translation>
    </message>
    <message>
        <source>The resource cannot be read.</source>
        <translation>La ressource ne peut pas être lue.</translation>
    </message>
    <message>
        <source>No file was named.</source>
        <translation>Aucun fichier n&apos;a été nommé.</translation>
    </message>
    <message>
        <source>Its samples are signed numbers, which this program does not read.</source>
        <translation>Ses échantillons sont des nombres signés, que ce programme ne lit pas.</translation>
    </message>
    <message>
        <source>Its samples are complex numbers, which this program does not read.</source>
        <translation>Ses échantillons sont des nombres complexes, que ce programme ne lit pas.</translation>
    </message>
    <message>
        <source>Its samples are %1-bit floating-point numbers, which this program does not read.</source>
        <translation>Ses échantillons sont des nombres à virgule flottante de %1 bits, que ce programme ne lit pas.</translation>
    </message>
    <message>
        <source>Its decoder could not read it: %1</source>
        <translation>Son décodeur n&apos;a pas pu le lire : %1</translation>
    </message>
    <message>
        <source>This program cannot read %1 files.</source>
        <translation>Ce programme ne sait pas lire les fichiers %1.</translation>
    </message>
    <message>
        <source>Its colour components are stored at different sizes or depths, which this program does not read.</source>
        <translation>Ses composantes de couleur sont stockées à des tailles ou des profondeurs différentes, ce que ce programme ne lit pas.</translation>
    </message>
    <message>
        <source>It has %1 colour components, which this program does not read.</source>
        <translation>Son image a %1 composantes de couleur, ce que ce programme ne lit pas.</translation>
    </message>
    <message>
        <source>Its channels (%1) hold neither grey nor red, green and blue, which is what this program reads.</source>
        <translation>Ses canaux (%1) ne contiennent ni gris, ni rouge, vert et bleu : ce programme ne lit que ceux-là.</translation>
    </message>
    <message>
        <source>Can&apos;t load image. %1</source>
        <translation>Impossible de charger l&apos;image. %1</translation>
    </message>
    <message>
        <source>Can&apos;t load %1. %2</source>
        <translation>Impossible de charger %1. %2</translation>
    </message>
    <message>
        <source>Stray bytes follow the picture data of the image, so it may be damaged.</source>
        <translation>Des octets parasites suivent les données de l&apos;image ; elle est peut-être endommagée.</translation>
    </message>
    <message>
        <source>Stray bytes follow the picture data of %1, so it may be damaged.</source>
        <translation>Des octets parasites suivent les données d&apos;image de %1 ; le fichier est peut-être endommagé.</translation>
    </message>
</context>
<context>
    <name>metadata_spec</name>
    <message>
        <source>Boolean</source>
        <translation>Booléen</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>String</source>
        <translation>Texte</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Couleur</translation>
    </message>
    <message>
        <source>Rectangle</source>
        <translation>Rectangle</translation>
    </message>
    <message>
        <source>Not Set</source>
        <translation>Non défini</translation>
    </message>
</context>
</TS>
