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
</context>
</TS>
