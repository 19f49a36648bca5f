<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>QObject</name>
    <message>
        <source>Application language changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The application language has been changed.
The application needs to be restarted to use the new language.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Continue working</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Out Of Memory while creating an image.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There seems to be not enough usable memory.
You can work with smaller images or use a 64-bit version of this program to avoid this problem. %1 %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Application Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fatal error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 encountered a fatal error and must be terminated:
%2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kiv::application_log</name>
    <message>
        <source>Application Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save to disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Network report</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to save application logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can&apos;t save the application logs to
%1

You might not have write permission or the disk might be full.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to write the complete application logs to
%1

Could only write %2/%3 bytes. The disk might be full.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Application logs saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The application logs were saved to
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear application logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you really want to clear the application logs?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kiv::dialog_3rd_part_lib_info</name>
    <message>
        <source>About 3rd party libraries</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 uses the following open source and/or 3rd party libraries:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This software dynamically links to Qt which is licensed under the LGPL license.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The source code for Qt SDK can be found at %1.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kiv::dialog_about</name>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Webseite:</source>
        <translation>Website:</translation>
    </message>
    <message>
        <source>Click here for 3rd party library information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Made for photographers who shoot on coloured backdrops. %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kiv::load_refusal</name>
    <message>
        <source>The file ends before its picture does.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file ends before its header does.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its header is damaged.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its header gives no picture size.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its header promises %1 x %2 pixels, more than any photo has.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its picture needs %1 MB, more than the %2 MB of memory available.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its tiles of %1 x %2 pixels are far larger than its picture of %3 x %4.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its picture data is stored in a way this program cannot decode.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its picture data is damaged.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A strip of its picture has no data in the file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A tile of its picture has no data in the file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A strip or tile of its picture decodes to more data than it holds, and a picture stored this way cannot be read whole.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its colour profile of %1 MB is larger than this program takes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its tags hold %1 MB of data, more than this program takes for a picture of %2 x %3 pixels.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its decoder gave no picture and no reason.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its decoding took more than %1 seconds of processor time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its decoder did not finish within %1 seconds.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its decoder crashed or ran out of memory.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its decoder failed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its decoder could not be started.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its decoder described a picture this program cannot take.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The decoder program moravel-decoder was not found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its pixels do not fit in memory.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is not enough memory to decode it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The pixels could not be stored (out of memory?)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its pixels could not be converted (out of memory?)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsupported bits per pixel %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The PNG decoder could not start.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The JPEG decoder could not start.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera RAW decoding failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It is a folder, not a file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It is not a regular file (a device or a pipe).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It holds %1 MB, more than the %2 MB this kind of file may have.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It became shorter while it was read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It cannot be found (%1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It cannot be examined (%1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It cannot be opened (%1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It cannot be read (%1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The resource cannot be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No file was named.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its samples are signed numbers, which this program does not read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its samples are complex numbers, which this program does not read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its samples are %1-bit floating-point numbers, which this program does not read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its decoder could not read it: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This program cannot read %1 files.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its colour components are stored at different sizes or depths, which this program does not read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It has %1 colour components, which this program does not read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its channels (%1) hold neither grey nor red, green and blue, which is what this program reads.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can&apos;t load image. %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can&apos;t load %1. %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stray bytes follow the picture data of the image, so it may be damaged.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stray bytes follow the picture data of %1, so it may be damaged.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>metadata_spec</name>
    <message>
        <source>Boolean</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>String</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rectangle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not Set</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
