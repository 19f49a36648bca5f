<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>MainWindow</name>
    <message>
        <source>Background</source>
        <translation>Arrière-plan</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Keep original size</source>
        <translation>Conserver la taille d&apos;origine</translation>
    </message>
    <message>
        <source>Saving a folder shows the time left and can be cancelled between photos.</source>
        <translation>L&apos;enregistrement d&apos;un dossier affiche le temps restant et peut être annulé entre deux photos.</translation>
    </message>
    <message>
        <source>Photos that cannot be decoded are skipped when stepping through a folder.</source>
        <translation>Les photos impossibles à décoder sont ignorées lors du parcours d&apos;un dossier.</translation>
    </message>
    <message>
        <source>The information box names the compiler that built the program.</source>
        <translation>La fenêtre d&apos;informations indique le compilateur qui a construit le programme.</translation>
    </message>
    <message>
        <source>Remote mode for a capture application, with saving and brush commands.</source>
        <translation>Mode télécommande pour une application de prise de vue, avec commandes d&apos;enregistrement et de pinceau.</translation>
    </message>
    <message>
        <source>The recent-images buffer keeps decoded photos for quick stepping.</source>
        <translation>La mémoire tampon des images récentes garde les photos décodées pour passer vite de l&apos;une à l&apos;autre.</translation>
    </message>
    <message>
        <source>Colour looks can be weighted in the photo panel.</source>
        <translation>L&apos;intensité des looks couleur se règle dans le panneau Photo.</translation>
    </message>
    <message>
        <source>The thumbnail strip shows the results kept in the brush files.</source>
        <translation>La bande de vignettes affiche les résultats conservés dans les fichiers de pinceau.</translation>
    </message>
    <message>
        <source>An artificial shadow can be added below the subject.</source>
        <translation>Une ombre artificielle peut être ajoutée sous le sujet.</translation>
    </message>
    <message>
        <source>Automatic rotation correction straightens the subject.</source>
        <translation>La correction automatique de rotation redresse le sujet.</translation>
    </message>
    <message>
        <source>First release with key-colour keying for green, blue and red backdrops.</source>
        <translation>Première version avec incrustation par couleur clé pour fonds vert, bleu et rouge.</translation>
    </message>
    <message>
        <source>Brush strokes and polygons correct the mask by hand.</source>
        <translation>Les coups de pinceau et les polygones corrigent le masque à la main.</translation>
    </message>
    <message>
        <source>Sorvane Changelog</source>
        <translation>Sorvane – Historique des versions</translation>
    </message>
    <message>
        <source>Changelog</source>
        <translation>Historique des versions</translation>
    </message>
    <message>
        <source>Reset all values to their defaults</source>
        <translation>Rétablir toutes les valeurs par défaut</translation>
    </message>
    <message>
        <source>Open the settings dialog</source>
        <translation>Ouvrir les paramètres</translation>
    </message>
    <message>
        <source>Show information about the application</source>
        <translation>Afficher les informations sur l&apos;application</translation>
    </message>
    <message>
        <source>Show documentation, shortcuts and usage information</source>
        <translation>Afficher la documentation, les raccourcis et le mode d&apos;emploi</translation>
    </message>
    <message>
        <source>Switch to the photo view</source>
        <translation>Passer à la vue photo</translation>
    </message>
    <message>
        <source>Switch to the mask view</source>
        <translation>Passer à la vue masque</translation>
    </message>
    <message>
        <source>Switch to the background view</source>
        <translation>Passer à la vue arrière-plan</translation>
    </message>
    <message>
        <source>Switch to the composite view</source>
        <translation>Passer à la vue composée</translation>
    </message>
    <message>
        <source>Switch to the output view</source>
        <translation>Passer à la vue de sortie</translation>
    </message>
    <message>
        <source>Delete the current photo and saved image.</source>
        <translation>Supprimer la photo actuelle et l&apos;image enregistrée.</translation>
    </message>
    <message>
        <source>Save this photo</source>
        <translation>Enregistrer cette photo</translation>
    </message>
    <message>
        <source>Process all photos from this folder</source>
        <translation>Traiter toutes les photos de ce dossier</translation>
    </message>
    <message>
        <source>The picture could not be read as a background:
%1</source>
        <translation>Impossible de lire l&apos;image comme arrière-plan :
%1</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be read as a background.</source>
        <translation>«&#xa0;%1&#xa0;» n&apos;a pas pu être lu comme arrière-plan.</translation>
    </message>
    <message>
        <source>IPC command failed.</source>
        <translation>Échec de la commande IPC.</translation>
    </message>
    <message>
        <source>Metadata variable not found.</source>
        <translation>Variable de métadonnées introuvable.</translation>
    </message>
    <message>
        <source>Metadata variable not compatible.</source>
        <translation>Variable de métadonnées incompatible.</translation>
    </message>
    <message>
        <source>Unknown error (%1).</source>
        <translation>Erreur inconnue (%1).</translation>
    </message>
    <message>
        <source>Can&apos;t set metadata</source>
        <translation>Impossible de définir les métadonnées</translation>
    </message>
    <message>
        <source>Can&apos;t set metadata variable:
%1

Please make sure you have selected a valid color variable in the settings dialog.</source>
        <translation>Impossible de définir la variable de métadonnées :
%1

Vérifiez qu&apos;une variable de couleur valide est choisie dans les paramètres.</translation>
    </message>
    <message>
        <source>Save current image?</source>
        <translation>Enregistrer l&apos;image actuelle ?</translation>
    </message>
    <message>
        <source>You have activated the &quot;auto save&quot; function and the current image was not saved so far.
Do you want to save it before closing Moravel?</source>
        <translation>Vous avez activé la « Sauvegarde auto » et l&apos;image actuelle n&apos;a pas encore été enregistrée.
Voulez-vous l&apos;enregistrer avant de fermer Moravel ?</translation>
    </message>
    <message>
        <source>Startup failed</source>
        <translation>Échec du démarrage</translation>
    </message>
    <message>
        <source>The IPC remote mode failed to start.
Error: %1 (%2)</source>
        <translation>Le mode télécommande IPC n&apos;a pas pu démarrer.
Erreur : %1 (%2)</translation>
    </message>
    <message>
        <source>Delete all brush files?</source>
        <translation>Supprimer tous les fichiers de pinceau ?</translation>
    </message>
    <message>
        <source>Moravel saves drawn brushes and some other information in files ending with .brush.
Do you want to remove all .brush files in &quot;%1&quot;?</source>
        <translation>Moravel enregistre les coups de pinceau et quelques autres informations dans des fichiers se terminant par .brush.
Voulez-vous supprimer tous les fichiers .brush de « %1 » ?</translation>
    </message>
    <message>
        <source>These brush files could not be removed:
%1</source>
        <translation>Ces fichiers de pinceau n&apos;ont pas pu être supprimés :
%1</translation>
    </message>
    <message>
        <source>Keep original size (%1x%2 - aspect ratio: %3:%4)</source>
        <translation>Conserver la taille d&apos;origine (%1x%2, ratio %3:%4)</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>No background
image loaded.</source>
        <translation>Aucune image
d&apos;arrière-plan chargée.</translation>
    </message>
</context>
<context>
    <name>background_panel</name>
    <message>
        <source>Set background to transparent</source>
        <translation>Rendre l&apos;arrière-plan transparent</translation>
    </message>
    <message>
        <source>Set background to white</source>
        <translation>Passer l&apos;arrière-plan en blanc</translation>
    </message>
    <message>
        <source>Set background to black</source>
        <translation>Passer l&apos;arrière-plan en noir</translation>
    </message>
    <message>
        <source>Set background to loaded image</source>
        <translation>Utiliser l&apos;image chargée comme arrière-plan</translation>
    </message>
    <message>
        <source>Background</source>
        <translation>Arrière-plan</translation>
    </message>
    <message>
        <source>Load background image</source>
        <translation>Charger une image d&apos;arrière-plan</translation>
    </message>
    <message>
        <source>Load previous background (alphabetically)</source>
        <translation>Charger l&apos;arrière-plan précédent (ordre alphabétique)</translation>
    </message>
    <message>
        <source>Load next background (alphabetically)</source>
        <translation>Charger l&apos;arrière-plan suivant (ordre alphabétique)</translation>
    </message>
    <message>
        <source>Blur: </source>
        <translation>Flou : </translation>
    </message>
    <message>
        <source>Blur the background image</source>
        <translation>Flouter l&apos;image d&apos;arrière-plan</translation>
    </message>
    <message>
        <source>Open Background</source>
        <translation>Ouvrir un arrière-plan</translation>
    </message>
</context>
<context>
    <name>brush_write</name>
    <message>
        <source>its place cannot be examined: %1</source>
        <translation>son emplacement ne peut pas être examiné&#xa0;: %1</translation>
    </message>
    <message>
        <source>it is a symbolic link, which is not a brush file written by this program; it is left as it is</source>
        <translation>c&apos;est un lien symbolique, pas un fichier de pinceau écrit par ce programme&#xa0;; il est laissé tel quel</translation>
    </message>
    <message>
        <source>it exists and is not a brush file written by this program; it is left as it is</source>
        <translation>il existe et n&apos;est pas un fichier de pinceau écrit par ce programme&#xa0;; il est laissé tel quel</translation>
    </message>
    <message>
        <source>no file can be made beside it: %1</source>
        <translation>aucun fichier ne peut être créé à côté&#xa0;: %1</translation>
    </message>
    <message>
        <source>no free name for the file being written</source>
        <translation>aucun nom libre pour le fichier en cours d&apos;écriture</translation>
    </message>
    <message>
        <source>it changed while the brush was written; it is left as it is</source>
        <translation>il a changé pendant l&apos;écriture du pinceau&#xa0;; il est laissé tel quel</translation>
    </message>
    <message>
        <source>the brush layer is empty</source>
        <translation>le calque de pinceau est vide</translation>
    </message>
    <message>
        <source>the brush file cannot be copied for writing</source>
        <translation>le fichier de pinceau ne peut pas être copié pour l&apos;écriture</translation>
    </message>
    <message>
        <source>the metadata tool could not write the settings</source>
        <translation>l&apos;outil de métadonnées n&apos;a pas pu écrire les réglages</translation>
    </message>
    <message>
        <source>the brush picture could not be written</source>
        <translation>l&apos;image du pinceau n&apos;a pas pu être écrite</translation>
    </message>
    <message>
        <source>its strokes were saved, but not its settings: %1</source>
        <translation>ses traits ont été enregistrés, mais pas ses réglages : %1</translation>
    </message>
    <message>
        <source>the metadata tool could not read it to tell whether this program wrote it; it is left as it is</source>
        <translation>l&apos;outil de métadonnées n&apos;a pas pu le lire pour savoir si ce programme l&apos;a écrit ; il est laissé tel quel</translation>
    </message>
    <message>
        <source>no file can be made in the temporary folder</source>
        <translation>aucun fichier ne peut être créé dans le dossier temporaire</translation>
    </message>
</context>
<context>
    <name>lut_export</name>
    <message>
        <source>Export LUT</source>
        <translation>Exporter la LUT</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>The LUT could not be written to
%1</source>
        <translation>Impossible d&apos;écrire la LUT dans
%1</translation>
    </message>
</context>
<context>
    <name>mask_panel</name>
    <message>
        <source>Set keying mode to greenscreen</source>
        <translation>Passer en mode fond vert</translation>
    </message>
    <message>
        <source>Set keying mode to bluescreen</source>
        <translation>Passer en mode fond bleu</translation>
    </message>
    <message>
        <source>Set keying mode to redscreen</source>
        <translation>Passer en mode fond rouge</translation>
    </message>
    <message>
        <source>Mask</source>
        <translation>Masque</translation>
    </message>
    <message>
        <source>Recover Colors</source>
        <translation>Restaurer couleurs</translation>
    </message>
    <message>
        <source>Desaturate Key</source>
        <translation>Désaturer la clé</translation>
    </message>
    <message>
        <source>Remove the color spill on the subject by recovering its original colors</source>
        <translation>Supprime le débordement de couleur (spill) sur le sujet en restaurant ses couleurs d&apos;origine</translation>
    </message>
    <message>
        <source>Remove the color spill on the subject by desaturating the keying color</source>
        <translation>Supprime le débordement de couleur (spill) sur le sujet en désaturant la couleur clé</translation>
    </message>
    <message>
        <source>Export
LUT</source>
        <translation>Export
LUT</translation>
    </message>
    <message>
        <source>Creates a LUT out of the black and white point optimizer, recover colors
and desaturate key settings and the loaded LUT.</source>
        <translation>Crée une LUT à partir de l&apos;optimiseur des points noir et blanc, des réglages « Restaurer couleurs »
et « Désaturer la clé » et de la LUT chargée.</translation>
    </message>
    <message>
        <source>Auto Optimize</source>
        <translation>Optimisation auto</translation>
    </message>
    <message>
        <source>Optimize the mask by automatically adjusting the black and white points</source>
        <translation>Optimise le masque en ajustant automatiquement les points noir et blanc</translation>
    </message>
    <message>
        <source>Masks small groups of pixels to be fully transparent or opaque depending on whether they are inside or outside the subject. Pixel groups up to this size will be removed.</source>
        <translation>Rend les petits groupes de pixels entièrement transparents ou opaques selon qu&apos;ils se trouvent à l&apos;intérieur ou à l&apos;extérieur du sujet. Les groupes de pixels jusqu&apos;à cette taille sont supprimés.</translation>
    </message>
    <message>
        <source>Shrink Mask</source>
        <translation>Recadrer le masque</translation>
    </message>
    <message>
        <source>Crop the photo by treating all pixels outside the red rectangle as fully transparent.
The cropping area can be adjusted by dragging the rectangle borders in the viewport.</source>
        <translation>Recadre la photo en rendant entièrement transparents tous les pixels situés hors du rectangle rouge.
La zone de recadrage se règle en faisant glisser les bords du rectangle dans la vue.</translation>
    </message>
    <message>
        <source>Aspect Ratio:</source>
        <translation>Ratio :</translation>
    </message>
    <message>
        <source>Sets and keeps the shrink rect size at this specified aspect ratio.</source>
        <translation>Fixe et conserve ce ratio pour le cadre de recadrage.</translation>
    </message>
    <message>
        <source>Dust remover:</source>
        <translation>Retirer les poussières :</translation>
    </message>
    <message>
        <source>Hole remover:</source>
        <translation>Boucher les trous :</translation>
    </message>
    <message>
        <source>Mask enlarge:</source>
        <translation>Élargir le masque :</translation>
    </message>
    <message>
        <source>Increases the size of the mask / transparent areas. Can be used to remove unwanted artifacts at the edges.</source>
        <translation>Agrandit le masque / les zones transparentes. Permet de supprimer les artefacts indésirables sur les bords.</translation>
    </message>
    <message>
        <source>Mask blur:</source>
        <translation>Flou du masque :</translation>
    </message>
    <message>
        <source>Blurs the mask. Can be used to smooth sharp edges.</source>
        <translation>Floute le masque. Permet d&apos;adoucir les bords nets.</translation>
    </message>
    <message>
        <source>In</source>
        <translation>Intérieur</translation>
    </message>
    <message>
        <source>Activates the alternate blur mode which only blurs towards opaque areas.
Useful to smooth out the edge without making fully transparent pixels semi transparent again.</source>
        <translation>Active le flou alternatif, qui floute uniquement vers les zones opaques.
Pratique pour adoucir le bord sans rendre à nouveau semi-transparents les pixels entièrement transparents.</translation>
    </message>
    <message>
        <source>Activates the %1 polygon mode.
For polygons with one point, an area will filled.
If there are two points, a rectangle is drawn.
If there are three or more points, a polygon is drawn.
Hotkey: %2</source>
        <translation>Active l&apos;outil polygone %1.
Avec un seul point, une zone est remplie.
Avec deux points, un rectangle est tracé.
À partir de trois points, un polygone est tracé.
Raccourci : %2</translation>
    </message>
    <message>
        <source>Mark parts of the mask as fully transparent. Zoom the viewport for coarser/finer detailed masking.
Hotkey: 1</source>
        <translation>Marquer des zones du masque comme entièrement transparentes. Changez le zoom de la vue pour un masquage plus grossier ou plus fin.
Raccourci : 1</translation>
    </message>
    <message>
        <source>Mark parts of the mask as fully opaque. Zoom the viewport for coarser/finer detailed masking.
Hotkey: 2</source>
        <translation>Marquer des zones du masque comme entièrement opaques. Changez le zoom de la vue pour un masquage plus grossier ou plus fin.
Raccourci : 2</translation>
    </message>
    <message>
        <source>Erase manual mask markings. Zoom the viewport for coarser/finer detailed erasing.
Hotkey: 3</source>
        <translation>Gommer les marquages manuels du masque. Changez le zoom de la vue pour un gommage plus grossier ou plus fin.
Raccourci : 3</translation>
    </message>
    <message>
        <source>black</source>
        <translation>noir</translation>
    </message>
    <message>
        <source>white</source>
        <translation>blanc</translation>
    </message>
    <message>
        <source>Copy manual mask markings</source>
        <translation>Copier les marquages manuels du masque</translation>
    </message>
    <message>
        <source>Paste manual mask markings</source>
        <translation>Coller les marquages manuels du masque</translation>
    </message>
    <message>
        <source>Highlight manual mask markings</source>
        <translation>Mettre en évidence les marquages manuels du masque</translation>
    </message>
    <message>
        <source>Clear manual mask markings</source>
        <translation>Supprimer les marquages manuels du masque</translation>
    </message>
    <message>
        <source>Highlight pixels which are not fully transparent or opaque.
If black and white points are adjusted correctly only the border between background and subject as well as semi transparent parts of the subject (e.g. glass) should be highlighted.</source>
        <translation>Mettre en évidence les pixels ni entièrement transparents ni entièrement opaques.
Si les points noir et blanc sont bien réglés, seuls la limite entre le fond et le sujet et les parties semi-transparentes du sujet (le verre, par ex.) devraient ressortir.</translation>
    </message>
    <message>
        <source>Makes the brush fade more smoothly. The value is in pixel width from edge.
If the pen and the label here are colored red, the pen is too small to draw the desired smoothness.
Zoom out to draw with a bigger pen that can have such a big smoothness.</source>
        <translation>Adoucit le fondu du pinceau. La valeur est la largeur en pixels depuis le bord.
Si le pinceau et ce libellé sont rouges, le pinceau est trop petit pour la douceur voulue.
Dézoomez pour peindre avec un pinceau plus grand, capable d&apos;une telle douceur.</translation>
    </message>
    <message>
        <source>Brush smoothness:</source>
        <translation>Douceur du pinceau :</translation>
    </message>
</context>
<context>
    <name>modifications_panel</name>
    <message>
        <source>Image Manipulations</source>
        <translation>Retouches</translation>
    </message>
    <message>
        <source>Rotate the image.
You can also hold the alt key in the view and rotate by moving the mouse while holding a mouse button.</source>
        <translation>Faire pivoter l&apos;image.
Vous pouvez aussi maintenir la touche Alt dans la vue et faire pivoter en déplaçant la souris, bouton enfoncé.</translation>
    </message>
    <message>
        <source>Interpolated pixels</source>
        <translation>Pixels interpolés</translation>
    </message>
    <message>
        <source>Use bilinear interpolation when rotating instead of nearest neighbor (no interpolation).</source>
        <translation>Utiliser l&apos;interpolation bilinéaire lors de la rotation au lieu du plus proche voisin (sans interpolation).</translation>
    </message>
    <message>
        <source>auto correct</source>
        <translation>correction auto</translation>
    </message>
    <message>
        <source>Tries to automatically detect the rotation of the object and correct it.
Works best with symmetrical objects like bottles.</source>
        <translation>Tente de détecter automatiquement la rotation de l&apos;objet et de la corriger.
Fonctionne au mieux avec des objets symétriques comme des bouteilles.</translation>
    </message>
    <message>
        <source>Rotation Mode</source>
        <translation>Mode rotation</translation>
    </message>
    <message>
        <source>You can rotate the image by clicking and dragging your mouse in the view when this mode is active.
The angle depends on the angular change seen from the view center.
Hotkey: R</source>
        <translation>Quand ce mode est actif, faites pivoter l&apos;image en cliquant-glissant dans la vue.
L&apos;angle dépend de la variation d&apos;angle vue depuis le centre de la vue.
Raccourci : R</translation>
    </message>
    <message>
        <source>Alignment Mode</source>
        <translation>Mode alignement</translation>
    </message>
    <message>
        <source>Allows to align (rotate) the image with a vertical or horizontal element in the image.
Click on a starting and an end point.
Hotkey: T</source>
        <translation>Permet d&apos;aligner (faire pivoter) l&apos;image sur un élément vertical ou horizontal de l&apos;image.
Cliquez sur un point de départ et un point d&apos;arrivée.
Raccourci : T</translation>
    </message>
    <message>
        <source>Rotation:</source>
        <translation>Rotation :</translation>
    </message>
    <message>
        <source>Artificial Shadow</source>
        <translation>Ombre artificielle</translation>
    </message>
    <message>
        <source>Shadow Intensity:</source>
        <translation>Intensité de l&apos;ombre :</translation>
    </message>
    <message>
        <source>Shadow Blur:</source>
        <translation>Flou de l&apos;ombre :</translation>
    </message>
    <message>
        <source>Mask Vertical Offset:</source>
        <translation>Décalage vertical :</translation>
    </message>
</context>
<context>
    <name>navigation_panel</name>
    <message>
        <source>Navigator</source>
        <translation>Navigateur</translation>
    </message>
    <message>
        <source>Change the background brightness of the viewport</source>
        <translation>Modifier la luminosité du fond de la vue</translation>
    </message>
    <message>
        <source>Open the external view.
The external view is a window that mirrors the viewport. It can be used e.g. to display a preview to the customer.</source>
        <translation>Ouvrir la vue externe.
La vue externe est une fenêtre qui reproduit la vue. Elle sert par ex. à montrer un aperçu au client.</translation>
    </message>
    <message>
        <source>Pick a color for use in Tarnell. Left click to pick, press Escape to abort.</source>
        <translation>Prélever une couleur pour Tarnell. Clic gauche pour prélever, Échap pour annuler.</translation>
    </message>
    <message>
        <source>Change the viewport zoom level to the selected percentage</source>
        <translation>Régler le zoom de la vue sur le pourcentage choisi</translation>
    </message>
    <message>
        <source>Set the viewport zoom level to 100%
(each image pixel has the size of a screen pixel, &quot;1:1&quot;)</source>
        <translation>Régler le zoom de la vue sur 100 %
(chaque pixel de l&apos;image a la taille d&apos;un pixel de l&apos;écran, « 1:1 »)</translation>
    </message>
    <message>
        <source>Fit</source>
        <comment>Button in Navigator panel</comment>
        <translation>Ajuster</translation>
    </message>
    <message>
        <source>Fix the image into the viewport</source>
        <translation>Ajuster l&apos;image à la vue</translation>
    </message>
    <message>
        <source>Move to change the viewport zoom level</source>
        <translation>Déplacer pour modifier le zoom de la vue</translation>
    </message>
</context>
<context>
    <name>output_naming</name>
    <message>
        <source>The output postfix must not contain &quot;/&quot;.</source>
        <translation>Le suffixe de sortie ne doit pas contenir « / ».</translation>
    </message>
    <message>
        <source>The output postfix must not contain &quot;..&quot;.</source>
        <translation>Le suffixe de sortie ne doit pas contenir « .. ».</translation>
    </message>
    <message>
        <source>The output postfix must not contain control characters.</source>
        <translation>Le suffixe de sortie ne doit pas contenir de caractères de contrôle.</translation>
    </message>
</context>
<context>
    <name>panel_rows</name>
    <message>
        <source>All Supported Image Files</source>
        <translation>Tous les fichiers image pris en charge</translation>
    </message>
</context>
<context>
    <name>photo_panel</name>
    <message>
        <source>Photo</source>
        <translation>Photo</translation>
    </message>
    <message>
        <source>Shift</source>
        <translation>Décalage</translation>
    </message>
    <message>
        <source>Scale</source>
        <translation>Échelle</translation>
    </message>
    <message>
        <source>Load a photo. This is the photo taken with a regular lighting setup.</source>
        <translation>Charger une photo. C&apos;est la photo prise avec l&apos;éclairage normal.</translation>
    </message>
    <message>
        <source>Load previous photo (alphabetically)</source>
        <translation>Charger la photo précédente (ordre alphabétique)</translation>
    </message>
    <message>
        <source>Load next photo (alphabetically)</source>
        <translation>Charger la photo suivante (ordre alphabétique)</translation>
    </message>
    <message>
        <source>Shift foreground image relative to the background image</source>
        <translation>Décaler l&apos;image de premier plan par rapport à l&apos;image d&apos;arrière-plan</translation>
    </message>
    <message>
        <source>Fit the foreground image into the background image</source>
        <translation>Ajuster l&apos;image de premier plan à l&apos;image d&apos;arrière-plan</translation>
    </message>
    <message>
        <source>Detect Newcomer</source>
        <translation>Ouvrir les nouvelles photos</translation>
    </message>
    <message>
        <source>Automatically open new images when they appear in the folder of the currently loaded photo.
All current settings will be transferred to the new photo.</source>
        <translation>Ouvrir automatiquement les nouvelles images dès qu&apos;elles apparaissent dans le dossier de la photo chargée.
Tous les réglages actuels sont appliqués à la nouvelle photo.</translation>
    </message>
    <message>
        <source>Auto Save</source>
        <translation>Sauvegarde auto</translation>
    </message>
    <message>
        <source>Automatically save the composite image before loading a new photo</source>
        <translation>Enregistrer automatiquement la composition avant de charger une nouvelle photo</translation>
    </message>
    <message>
        <source>Ignore orientation</source>
        <translation>Ignorer l&apos;orientation</translation>
    </message>
    <message>
        <source>Ignore orientation the photo was taken with when loading it.</source>
        <translation>Ignorer au chargement l&apos;orientation avec laquelle la photo a été prise.</translation>
    </message>
    <message>
        <source>LUT:</source>
        <translation>LUT :</translation>
    </message>
    <message>
        <source>Load a lookup table with will be applied to the foreground image</source>
        <translation>Charger une LUT à appliquer à l&apos;image de premier plan</translation>
    </message>
    <message>
        <source>Remove loaded lookup table</source>
        <translation>Retirer la LUT chargée</translation>
    </message>
    <message>
        <source>Enable/Disable loaded lookup table</source>
        <translation>Activer/désactiver la LUT chargée</translation>
    </message>
    <message>
        <source>Scale foreground image relative to the background image</source>
        <translation>Mettre l&apos;image de premier plan à l&apos;échelle par rapport à l&apos;image d&apos;arrière-plan</translation>
    </message>
    <message>
        <source>Adjust lookup table intensity</source>
        <translation>Régler l&apos;intensité de la LUT</translation>
    </message>
    <message>
        <source>Open Photo</source>
        <translation>Ouvrir une photo</translation>
    </message>
    <message>
        <source>Open Lookup Table</source>
        <translation>Ouvrir une LUT</translation>
    </message>
</context>
<context>
    <name>photo_workflow</name>
    <message>
        <source>There&apos;s no output image which could be saved.
You need to load a photo first.</source>
        <translation>Aucune image de sortie à enregistrer.
Chargez d&apos;abord une photo.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Use current settings or settings from brush files?</source>
        <translation>Utiliser les réglages actuels ou ceux des fichiers de pinceau ?</translation>
    </message>
    <message>
        <source>Do you want to use the current settings for every image or use the brush files with existing settings?</source>
        <translation>Voulez-vous appliquer les réglages actuels à toutes les images ou utiliser les réglages existants des fichiers de pinceau ?</translation>
    </message>
    <message>
        <source>Current settings</source>
        <translation>Réglages actuels</translation>
    </message>
    <message>
        <source>Settings from brush files</source>
        <translation>Réglages des fichiers de pinceau</translation>
    </message>
    <message>
        <source>Brush not saved</source>
        <translation>Pinceau non enregistré</translation>
    </message>
    <message>
        <source>The brush file &quot;%1&quot; could not be written (%2).
The corrections stay in memory; save again before leaving this photo.</source>
        <translation>Impossible d&apos;écrire le fichier de pinceau « %1 » (%2).
Les corrections restent en mémoire ; enregistrez à nouveau avant de quitter cette photo.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be written: %2</source>
        <translation>«&#xa0;%1&#xa0;» non écrit&#xa0;: %2</translation>
    </message>
    <message>
        <source>Corrections not saved</source>
        <translation>Corrections non enregistrées</translation>
    </message>
    <message>
        <source>The brush file &quot;%1&quot; cannot be written (%2).
Leaving &quot;%3&quot; now discards its corrections.</source>
        <translation>Impossible d&apos;écrire le fichier de pinceau «&#xa0;%1&#xa0;» (%2).
Quitter «&#xa0;%3&#xa0;» maintenant abandonne ses corrections.</translation>
    </message>
    <message>
        <source>Stay on this photo</source>
        <translation>Rester sur cette photo</translation>
    </message>
    <message>
        <source>Leave and discard</source>
        <translation>Quitter et abandonner</translation>
    </message>
    <message>
        <source>The corrections of these photos could not be saved and are only in memory:
%1
Closing discards them.</source>
        <translation>Les corrections de ces photos n&apos;ont pas pu être enregistrées et ne sont qu&apos;en mémoire&#xa0;:
%1
Fermer les abandonne.</translation>
    </message>
    <message>
        <source>Stay</source>
        <translation>Rester</translation>
    </message>
    <message>
        <source>Close and discard</source>
        <translation>Fermer et abandonner</translation>
    </message>
    <message>
        <source>The brush file &quot;%1&quot; cannot be written (%2).
Closing now discards the corrections of &quot;%3&quot;.</source>
        <translation>Impossible d&apos;écrire le fichier de pinceau « %1 » (%2).
Fermer maintenant abandonne les corrections de « %3 ».</translation>
    </message>
    <message>
        <source>Folder being saved</source>
        <translation>Dossier en cours d&apos;enregistrement</translation>
    </message>
    <message>
        <source>Wait until the folder is saved, or press Cancel in the saving window; then try again.</source>
        <translation>Attendez la fin de l&apos;enregistrement ou cliquez sur « Annuler » dans la fenêtre d&apos;enregistrement, puis réessayez.</translation>
    </message>
    <message>
        <source>Corrections kept in memory</source>
        <translation>Corrections gardées en mémoire</translation>
    </message>
    <message>
        <source>The brush file &quot;%1&quot; could not be written (%2), so the corrections of &quot;%3&quot; are not saved. They are kept in memory while the program runs and come back when the photo is opened again.</source>
        <translation>Impossible d&apos;écrire le fichier de pinceau «&#xa0;%1&#xa0;» (%2)&#xa0;: les corrections de «&#xa0;%3&#xa0;» ne sont pas enregistrées. Elles restent en mémoire tant que le programme tourne et reviennent quand la photo est rouverte.</translation>
    </message>
    <message>
        <source>Brush not applied</source>
        <translation>Pinceau non appliqué</translation>
    </message>
    <message>
        <source>The brush file &quot;%1&quot; is %2 × %3 pixels but the photo is %4 × %5 pixels, so its corrections were not applied. The file is left as it is.</source>
        <translation>Le fichier de pinceau « %1 » fait %2 × %3 pixels alors que la photo fait %4 × %5 pixels ; ses corrections n&apos;ont donc pas été appliquées. Le fichier reste inchangé.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is %2 × %3 pixels, the photo %4 × %5</source>
        <translation>«&#xa0;%1&#xa0;» fait %2 × %3 pixels, la photo %4 × %5</translation>
    </message>
    <message>
        <source>There is no image loaded which could be removed.</source>
        <translation>Aucune image chargée à supprimer.</translation>
    </message>
    <message>
        <source>Delete image?</source>
        <translation>Supprimer l&apos;image ?</translation>
    </message>
    <message>
        <source>Do you really want to delete this photo, brush and saved results?</source>
        <translation>Voulez-vous vraiment supprimer cette photo, son pinceau et les résultats enregistrés ?</translation>
    </message>
    <message>
        <source>Some files could not be removed:
%1</source>
        <translation>Certains fichiers n&apos;ont pas pu être supprimés :
%1</translation>
    </message>
    <message>
        <source>The border is too big for the image size.
The image width and height values have to be at least twice as high as the border size value.</source>
        <translation>La marge est trop grande pour la taille de l&apos;image.
La largeur et la hauteur de l&apos;image doivent valoir au moins le double de la marge.</translation>
    </message>
    <message>
        <source>Some files could not be saved:
%1</source>
        <translation>Certains fichiers n&apos;ont pas pu être enregistrés :
%1</translation>
    </message>
    <message>
        <source>There is no output name for this photo.</source>
        <translation>Cette photo n&apos;a pas de nom de sortie.</translation>
    </message>
    <message>
        <source>Save Image</source>
        <translation>Enregistrer l&apos;image</translation>
    </message>
    <message>
        <source>Photo not loaded</source>
        <translation>Photo non chargée</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be read.</source>
        <translation>Impossible de lire « %1 ».</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be read. It is tried again when the file changes.</source>
        <translation>Impossible de lire « %1 ». Nouvel essai dès que le fichier change.</translation>
    </message>
    <message>
        <source>Photo being loaded</source>
        <translation>Photo en cours de chargement</translation>
    </message>
    <message>
        <source>Wait until the photo from the companion application or the watched folder is shown, then try again.</source>
        <translation>Attendez que la photo de l&apos;application compagnon ou du dossier surveillé s&apos;affiche, puis réessayez.</translation>
    </message>
    <message>
        <source>Failed to save &apos;%1&apos;: %2.</source>
        <translation>Échec de l&apos;enregistrement de &apos;%1&apos;&#xa0;: %2.</translation>
    </message>
    <message>
        <source>The brush file %1 could not be written: %2</source>
        <translation>Impossible d&apos;écrire le fichier de pinceau %1&#xa0;: %2</translation>
    </message>
    <message>
        <source>Told already: %1</source>
        <translation>Déjà signalé&#xa0;: %1</translation>
    </message>
    <message>
        <source>&apos;%1&apos; was saved without its tags: %2.</source>
        <translation>&apos;%1&apos; a été enregistré sans ses métadonnées : %2.</translation>
    </message>
    <message>
        <source>The metadata tool stopped answering: saving without tags.</source>
        <translation>L&apos;outil de métadonnées ne répond plus : enregistrement sans métadonnées.</translation>
    </message>
    <message>
        <source>Saved without tags</source>
        <translation>Enregistré sans métadonnées</translation>
    </message>
    <message>
        <source>The pictures were saved, but these files are without their tags:
%1</source>
        <translation>Les images ont été enregistrées, mais ces fichiers sont sans leurs métadonnées :
%1</translation>
    </message>
    <message>
        <source>The brush file %1 was saved without its settings: %2</source>
        <translation>Le fichier de pinceau %1 a été enregistré sans ses réglages : %2</translation>
    </message>
    <message>
        <source>Settings not read</source>
        <translation>Réglages non lus</translation>
    </message>
    <message>
        <source>The settings of &quot;%1&quot; could not be read from the brush file &quot;%2&quot; (%3). The settings on screen are not its own: it is not saved with them unless you save it yourself, and its brush file is left as it is.</source>
        <translation>Les réglages de « %1 » n&apos;ont pas pu être lus dans le fichier de pinceau « %2 » (%3). Les réglages affichés ne sont pas les siens : elle n&apos;est enregistrée avec eux que si vous l&apos;enregistrez vous-même, et son fichier de pinceau est laissé tel quel.</translation>
    </message>
    <message>
        <source>&quot;%1&quot;: its settings could not be read (%2)</source>
        <translation>«&#xa0;%1&#xa0;»&#xa0;: réglages non lus (%2)</translation>
    </message>
    <message>
        <source>its settings could not be read (%1), and the settings on screen, which are not its photo&apos;s, would replace them; it is left as it is</source>
        <translation>ses réglages n&apos;ont pas pu être lus (%1), et les réglages affichés, qui ne sont pas ceux de sa photo, les remplaceraient ; il est laissé tel quel</translation>
    </message>
    <message>
        <source>The metadata tool stopped answering: until you save a photo yourself, photos are loaded and saved without their tags.</source>
        <translation>L&apos;outil de métadonnées ne répond plus : jusqu&apos;à ce que vous enregistriez vous-même une photo, les photos sont chargées et enregistrées sans leurs métadonnées.</translation>
    </message>
    <message>
        <source>its settings could not be read from its brush file (%1)</source>
        <translation>ses réglages n&apos;ont pas pu être lus dans son fichier de pinceau (%1)</translation>
    </message>
</context>
<context>
    <name>problem_lines</name>
    <message>
        <source>Could not save %1: %2</source>
        <translation>%1 non enregistré : %2</translation>
    </message>
    <message>
        <source>Could not save: %1</source>
        <translation>Non enregistré : %1</translation>
    </message>
    <message>
        <source>Could not save %1 files: %2</source>
        <translation>%1 fichiers non enregistrés : %2</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1 : %2</translation>
    </message>
    <message>
        <source>%1 files: %2</source>
        <translation>%1 fichiers : %2</translation>
    </message>
</context>
<context>
    <name>problem_notice</name>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>1 earlier problem; all in the log window (Ctrl+Shift+L)</source>
        <translation>1 problème antérieur ; tout est dans la fenêtre du journal (Ctrl+Maj+L)</translation>
    </message>
    <message>
        <source>%1 earlier problems; all in the log window (Ctrl+Shift+L)</source>
        <translation>%1 problèmes antérieurs ; tout est dans la fenêtre du journal (Ctrl+Maj+L)</translation>
    </message>
    <message>
        <source>The whole text is in the log window (Ctrl+Shift+L)</source>
        <translation>Le texte entier est dans la fenêtre du journal (Ctrl+Maj+L)</translation>
    </message>
</context>
<context>
    <name>save_formats</name>
    <message>
        <source>the folder is not writable</source>
        <translation>le dossier n&apos;est pas accessible en écriture</translation>
    </message>
    <message>
        <source>the file could not be written</source>
        <translation>le fichier n&apos;a pas pu être écrit</translation>
    </message>
    <message>
        <source>the folder does not exist</source>
        <translation>le dossier n&apos;existe pas</translation>
    </message>
    <message>
        <source>a folder has that name</source>
        <translation>un dossier porte ce nom</translation>
    </message>
    <message>
        <source>no temporary name is free</source>
        <translation>aucun nom temporaire n&apos;est libre</translation>
    </message>
    <message>
        <source>the written file could not take its name: %1</source>
        <translation>le fichier écrit n&apos;a pas pu prendre son nom&#xa0;: %1</translation>
    </message>
    <message>
        <source>the file could not be written: %1</source>
        <translation>le fichier n&apos;a pas pu être écrit&#xa0;: %1</translation>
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
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Select image output directory. All processed images will be saved into this folder.</source>
        <translation>Choisir le dossier de sortie. Toutes les images traitées y seront enregistrées.</translation>
    </message>
    <message>
        <source>Output Size</source>
        <translation>Taille de sortie</translation>
    </message>
    <message>
        <source>Keep original size</source>
        <translation>Conserver la taille d&apos;origine</translation>
    </message>
    <message>
        <source>Save the result in the size of the loaded foreground photo (background mode black, white or transparent) or in the size of the background photo</source>
        <translation>Enregistrer le résultat à la taille de la photo de premier plan chargée (arrière-plan noir, blanc ou transparent) ou à celle de l&apos;image d&apos;arrière-plan</translation>
    </message>
    <message>
        <source>Subject size relative options:</source>
        <translation>Options selon la taille du sujet :</translation>
    </message>
    <message>
        <source>Show the subjects bounding box as a turquoise rectangle which snaps to the first pixel which is not fully transparent.
When the background mode is set to black, white or transparent, this area is significant for all Output Size modes but the first.</source>
        <translation>Affiche le cadre englobant du sujet : un rectangle turquoise calé sur le premier pixel qui n&apos;est pas entièrement transparent.
Quand l&apos;arrière-plan est noir, blanc ou transparent, cette zone compte pour tous les modes de taille de sortie sauf le premier.</translation>
    </message>
    <message>
        <source>Use Shrink Mask rectangle instead of automatic
bounding box to determine subject size</source>
        <translation>Utiliser le cadre de recadrage au lieu du cadre
englobant automatique pour la taille du sujet</translation>
    </message>
    <message>
        <source>X:</source>
        <translation>X :</translation>
    </message>
    <message>
        <source>Save the image in a specific size.
When the background mode is black, white or transparent, you can add some space around the cropped subject.
The bounding box of the subject can be displayed by the turquoise rectangle button.</source>
        <translation>Enregistrer l&apos;image dans une taille précise.
Quand l&apos;arrière-plan est noir, blanc ou transparent, vous pouvez ajouter de l&apos;espace autour du sujet détouré.
Le cadre englobant du sujet s&apos;affiche avec le bouton au rectangle turquoise.</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y :</translation>
    </message>
    <message>
        <source>Fit</source>
        <comment>Mode in Save panel</comment>
        <translation>Ajuster</translation>
    </message>
    <message>
        <source>Fill</source>
        <comment>Mode in Save panel</comment>
        <translation>Remplir</translation>
    </message>
    <message>
        <source>Select scaling mode.
Fit: Keep aspect ratio of the subjects bounding box and fit it into the specified size as large as possible.
Fill: Same as Fit and fill the canvas with the background color to the specified size.</source>
        <translation>Choisir le mode de mise à l&apos;échelle.
Ajuster : conserver les proportions du cadre englobant du sujet et l&apos;inscrire le plus grand possible dans la taille indiquée.
Remplir : comme Ajuster, puis compléter le canevas jusqu&apos;à la taille indiquée avec la couleur d&apos;arrière-plan.</translation>
    </message>
    <message>
        <source>incl. padding:</source>
        <translation>marge :</translation>
    </message>
    <message>
        <source>Keep size of subject</source>
        <translation>Conserver la taille du sujet</translation>
    </message>
    <message>
        <source>Crop the resulting image to the first pixel which is not fully transparent and add a margin around the subject if needed.
The bounding box of the subject can be displayed by the turquoise rectangle button.</source>
        <translation>Recadrer le résultat au premier pixel qui n&apos;est pas entièrement transparent et ajouter si besoin une marge autour du sujet.
Le cadre englobant du sujet s&apos;affiche avec le bouton au rectangle turquoise.</translation>
    </message>
    <message>
        <source>plus margin:</source>
        <translation>+ marge :</translation>
    </message>
    <message>
        <source>Keep size, only center subject</source>
        <translation>Conserver la taille, centrer le sujet</translation>
    </message>
    <message>
        <source>Crop the subject and center it in a canvas which has the size of the original image.
The bounding box of the subject can be displayed by the turquoise rectangle button.</source>
        <translation>Détourer le sujet et le centrer sur un canevas de la taille de l&apos;image d&apos;origine.
Le cadre englobant du sujet s&apos;affiche avec le bouton au rectangle turquoise.</translation>
    </message>
    <message>
        <source>choose directory to save images to</source>
        <translation>Choisir le dossier d&apos;enregistrement des images</translation>
    </message>
</context>
<context>
    <name>sv_dialog_saving</name>
    <message>
        <source>Saving...</source>
        <translation>Enregistrement…</translation>
    </message>
    <message>
        <source>Saving... please wait.</source>
        <translation>Enregistrement… veuillez patienter.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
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
        <translation>Vous pouvez réserver de la mémoire pour garder les images récentes chargées et passer plus vite de l&apos;une à l&apos;autre.
Cette valeur est un plafond et n&apos;est pas réservée immédiatement. Au plus 95 % de la mémoire physique sont utilisés.</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>Output Format:</source>
        <translation>Format de sortie :</translation>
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
        <translation>Compression :</translation>
    </message>
    <message>
        <source>Quality:</source>
        <translation>Qualité :</translation>
    </message>
    <message>
        <source>Suffix for output files:</source>
        <translation>Suffixe des fichiers de sortie :</translation>
    </message>
    <message>
        <source>Reopen last files on program start</source>
        <translation>Rouvrir les derniers fichiers au démarrage</translation>
    </message>
    <message>
        <source>Append background name to filename</source>
        <translation>Ajouter le nom de l&apos;arrière-plan au nom de fichier</translation>
    </message>
    <message>
        <source>Keep brush when switching images</source>
        <translation>Conserver le pinceau en changeant d&apos;image</translation>
    </message>
    <message>
        <source>Mouse wheel speed:</source>
        <translation>Vitesse de la molette :</translation>
    </message>
    <message>
        <source>Use custom CPU core count:</source>
        <translation>Nombre de cœurs CPU personnalisé :</translation>
    </message>
    <message>
        <source>Disable color recovery and desaturation with the white brush</source>
        <translation>Désactiver la restauration des couleurs et la désaturation sous le pinceau blanc</translation>
    </message>
    <message>
        <source>Some color profiles are not compatible with all output formats.
In this case another color profile must be used. Use:</source>
        <translation>Certains profils de couleur ne sont pas compatibles avec tous les formats de sortie.
Il faut alors utiliser un autre profil. Utiliser :</translation>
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
        <translation>Sauvegarde auto uniquement juste après le chargement d&apos;une image</translation>
    </message>
    <message>
        <source>When this option is active the &quot;Auto Save&quot; feature will only save the result directly after an image has been loaded.
This means that changes to the image are not saved. This mode is only for some special usage cases like photo booths.
Unchecked (the default) means that the image is saved before loading another image or quitting the application.</source>
        <translation>Quand cette option est active, la « Sauvegarde auto » n&apos;enregistre le résultat que juste après le chargement d&apos;une image.
Les modifications de l&apos;image ne sont donc pas enregistrées. Ce mode ne sert qu&apos;à des usages particuliers comme les photomatons.
Décochée (par défaut), l&apos;image est enregistrée avant le chargement d&apos;une autre image ou la fermeture de l&apos;application.</translation>
    </message>
    <message>
        <source>Clears the fallback brush.</source>
        <translation>Retire le pinceau par défaut.</translation>
    </message>
    <message>
        <source>Fallback brush:</source>
        <translation>Pinceau par défaut :</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Langue :</translation>
    </message>
    <message>
        <source>Transparency grid size:</source>
        <translation>Taille du damier de transparence :</translation>
    </message>
    <message>
        <source>Transparency grid colors:</source>
        <translation>Couleurs du damier de transparence :</translation>
    </message>
    <message>
        <source>Remove color information of fully transparent pixels</source>
        <translation>Supprimer l&apos;information de couleur des pixels entièrement transparents</translation>
    </message>
    <message>
        <source>Fills all fully transparent pixels (A: 0) with white. Often improves file size and/or saving time.</source>
        <translation>Remplit de blanc tous les pixels entièrement transparents (A : 0). Réduit souvent la taille du fichier et/ou la durée d&apos;enregistrement.</translation>
    </message>
    <message>
        <source>Pick Tarnell color metadata</source>
        <translation>Prélever la couleur pour les métadonnées Tarnell</translation>
    </message>
    <message>
        <source>Last images buffer (in MB):</source>
        <translation>Tampon des dernières images (en Mo) :</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Open Fallback Brush</source>
        <translation>Ouvrir le pinceau par défaut</translation>
    </message>
    <message>
        <source>Brush (*.brush)</source>
        <translation>Pinceau (*.brush)</translation>
    </message>
    <message>
        <source>Currently a total of %1 MB of %2 MB physical memory are available.
%3 currently uses %4 MB. With a full buffer and the currently
loaded images it would use %5 MB which is %6% of the available memory.</source>
        <translation>Actuellement, %1 Mo sur %2 Mo de mémoire physique sont disponibles.
%3 utilise actuellement %4 Mo. Avec un tampon plein et les images
chargées, il utiliserait %5 Mo, soit %6 % de la mémoire disponible.</translation>
    </message>
    <message>
        <source>Invalid Selection</source>
        <translation>Sélection non valide</translation>
    </message>
    <message>
        <source>You need to select at least one output format.</source>
        <translation>Choisissez au moins un format de sortie.</translation>
    </message>
    <message>
        <source>Invalid PNG Compression Setting</source>
        <translation>Compression PNG non valide</translation>
    </message>
    <message>
        <source>PNG Compression Strength Setting not recognized.
Enter a number between 0 and 9.</source>
        <translation>Niveau de compression PNG non reconnu.
Saisissez un nombre entre 0 et 9.</translation>
    </message>
    <message>
        <source>Invalid JPEG Quality Setting</source>
        <translation>Qualité JPEG non valide</translation>
    </message>
    <message>
        <source>JPEG Quality Setting not recognized.
Enter a number between 1 and 100.</source>
        <translation>Qualité JPEG non reconnue.
Saisissez un nombre entre 1 et 100.</translation>
    </message>
    <message>
        <source>Invalid Suffix Setting</source>
        <translation>Suffixe non valide</translation>
    </message>
    <message>
        <source>Enter a suffix without &quot;/&quot;, &quot;..&quot; or control characters.</source>
        <translation>Saisissez un suffixe sans « / », « .. » ni caractères de contrôle.</translation>
    </message>
</context>
<context>
    <name>theme_strip</name>
    <message>
        <source>Theme</source>
        <translation>Thèmes</translation>
    </message>
    <message>
        <source>Create a new theme from current lookup table (Photo section) and background image</source>
        <translation>Créer un thème à partir de la LUT actuelle (section Photo) et de l&apos;image d&apos;arrière-plan</translation>
    </message>
    <message>
        <source>Delete theme?</source>
        <translation>Supprimer le thème ?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this theme?</source>
        <translation>Voulez-vous vraiment supprimer ce thème ?</translation>
    </message>
</context>
<context>
    <name>widget_theme</name>
    <message>
        <source>Apply theme (loads lookup table and background image)</source>
        <translation>Appliquer le thème (charge la LUT et l&apos;image d&apos;arrière-plan)</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Update theme with current lookup table (Photo section) and background image</source>
        <translation>Mettre à jour le thème avec la LUT actuelle (section Photo) et l&apos;image d&apos;arrière-plan</translation>
    </message>
    <message>
        <source>Delete theme</source>
        <translation>Supprimer le thème</translation>
    </message>
</context>
<context>
    <name>widget_thumbnail</name>
    <message>
        <source>Load this photo and mask combination.</source>
        <translation>Charger cette combinaison de photo et de masque.</translation>
    </message>
</context>
<context>
    <name>write_reasons</name>
    <message>
        <source>permission denied</source>
        <translation>permission refusée</translation>
    </message>
    <message>
        <source>the disk is read-only</source>
        <translation>le disque est en lecture seule</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>le disque est plein</translation>
    </message>
</context>
<context>
    <name>tag_reasons</name>
    <message>
        <source>the metadata tool failed</source>
        <translation>l&apos;outil de métadonnées a échoué</translation>
    </message>
    <message>
        <source>the metadata tool stopped answering</source>
        <translation>l&apos;outil de métadonnées ne répond plus</translation>
    </message>
    <message>
        <source>the metadata tool could not write them</source>
        <translation>l&apos;outil de métadonnées n&apos;a pas pu les écrire</translation>
    </message>
</context>
</TS>
