#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TEcole;

// What the export of the four-level attributions into the class subjects did.
struct TResultatExportAttributions
{
    int exportees = 0;       // class subjects rewritten (class codes that failed not counted)
    int sansProfesseur = 0;  // of those, left without any teacher
    QStringList echecs;      // one line per class code rolled back: code and error
    QString Message() const; // the end message
};

struct TOptionsExportAttributions
{
    // Told "class code grid code" before each class of a code is exported.
    std::function<void(const QString &)> progression;
    // Called after each class (class code, grid code) is written, inside the
    // export's transaction; an exception rolls that class code back alone.
    std::function<void(const QString &, const QString &)> apresGrille;
};

// Rewrites the main teacher and the teacher lists of the class subjects of
// every secondary class of the year (present pupils, a grid code) from the
// year's attributions, then purges the pupil rows whose teacher row is gone;
// all in one transaction where a class code that fails is undone alone.
TResultatExportAttributions ExporteAttributions(TEcole &ecole, const TOptionsExportAttributions &options = {});
