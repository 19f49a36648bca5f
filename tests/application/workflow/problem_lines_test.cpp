// The notice strip's one line for a list of files that went wrong: how many,
// why, and the files by their names, whatever their folders are called and
// however the system words its reason.
#include "workflow/problem_lines.h"
#include <gtest/gtest.h>

// Each list goes through both functions, whose lines differ only at the head: "Could not save 2
// files: " against "2 files: ". A single entry gets no count.
TEST(problem_lines, a_list_of_files_says_how_many_why_and_their_names)
{
    // Files that share a reason stand together in one pair of brackets, in the order listed. Where
    // two reasons meet, the expected line puts the shorter one first, although its file is listed
    // second in these rows.
    const struct {
        const char* what;
        // An entry is a path, ": " and a reason, and no single mark divides it. In "/Kunden/Serie:
        // Sommer/out/IMG_1_mv.png: the file could not be written: the disk is full" the first ": "
        // is in the folder and the last in the reason; with "Input/output error" the last "/" is
        // in the reason too. A plain sentence without a file must come through uncut.
        QStringList listed; // as the whole text lists them
        const char* unsaved;
        const char* untagged;
    } rows[] = {
        {"one file",
         {"/Kunden/Hochzeit/out/IMG_1_mv.png: the disk is full"},
         "Could not save IMG_1_mv.png: the disk is full",
         "IMG_1_mv.png: the disk is full"},
        {"a folder with \": \" in its name",
         {"/Kunden/Serie: Sommer/out/IMG_1_mv.png: the file could not be written: the disk is full"},
         "Could not save IMG_1_mv.png: the file could not be written: the disk is full",
         "IMG_1_mv.png: the file could not be written: the disk is full"},
        {"the system's reason with a \"/\" in it",
         {"/out/IMG_1_mv.png: the file could not be written: Input/output error",
          "/out/Serie: 2/IMG_2_mv.png: Input/output error"},
         "Could not save 2 files: Input/output error (IMG_2_mv.png); the file could not be written: Input/output "
         "error (IMG_1_mv.png)",
         "2 files: Input/output error (IMG_2_mv.png); the file could not be written: Input/output error "
         "(IMG_1_mv.png)"},
        {"the same reason for many",
         {"/out/IMG_1_mv.png: the disk is full", "/out/IMG_2_mv.png: the disk is full",
          "/out/IMG_3_mv.png: the disk is full"},
         "Could not save 3 files: the disk is full (IMG_1_mv.png, IMG_2_mv.png, IMG_3_mv.png)",
         "3 files: the disk is full (IMG_1_mv.png, IMG_2_mv.png, IMG_3_mv.png)"},
        {"a brush file's reason wrapping the picture's, listed first",
         {"/shoot/p1.brush: its strokes were saved, but not its settings: the metadata tool failed",
          "/out/p1_mv.png: the metadata tool failed"},
         "Could not save 2 files: the metadata tool failed (p1_mv.png); its strokes were saved, but not its "
         "settings: the metadata tool failed (p1.brush)",
         "2 files: the metadata tool failed (p1_mv.png); its strokes were saved, but not its settings: the metadata "
         "tool failed (p1.brush)"},
        {"a reason without a file",
         {"There is no output name for this photo."},
         "Could not save: There is no output name for this photo.",
         "There is no output name for this photo."},
        {"a file named without its folder",
         {"IMG_4.jpg: There is no output name for this photo.", "/out/IMG_5_mv.png: the disk is full"},
         "Could not save 2 files: the disk is full (IMG_5_mv.png); There is no output name for this photo. "
         "(IMG_4.jpg)",
         "2 files: the disk is full (IMG_5_mv.png); There is no output name for this photo. (IMG_4.jpg)"},
    };
    for (const auto& row : rows) {
        // Names the row in a failure's message, as both checks below are the same lines for every
        // row.
        SCOPED_TRACE(row.what);
        // Turned into a std::string so that the text itself is compared with the row's, not a
        // pointer, and a failure prints both readably.
        EXPECT_EQ(unsaved_files_line(row.listed).toStdString(), row.unsaved);
        EXPECT_EQ(untagged_files_line(row.listed).toStdString(), row.untagged);
    }
}
