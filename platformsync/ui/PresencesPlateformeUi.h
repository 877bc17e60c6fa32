#pragma once

// The interactive side of the attendance exchange: the conflict dialog that
// decides between a teacher's and the school's encoding, the main window's
// resend of the year's absences, and the tablets' download of the teachers'
// presences.

#include <QString>
#include <QStringList>
#include <functional>

struct TDemandeRemplacement;
class QWidget;
class TEcole;

// Shows "Contrôle de l'encodage des absences" modally; true keeps the
// teacher's encoding, `toujoursUtilisateur` the box "always the user's".
bool DemandeRemplacementDialogue(const TDemandeRemplacement &demande, bool &toujoursUtilisateur,
                                 QWidget *parent = nullptr);

// The main window's "send every absence of the year" with its progress
// window; false when the platform did not take every month.
bool EnvoieAbsencesAnnee(QWidget *parent = nullptr);

// Installs the conflict dialog and the main window's command.
void InstallPresencesPlateforme();

// The tablets' download of the teachers' presences (the hook of the
// tablets' window, filled by the program): from the platform, or from a
// presences file the user chose. A result line a record; false on a failure
// (said to the user).
using TProgressionPresencesTablette = std::function<void(int, int, const QString &, const QString &)>;
bool TelechargePresencesTablette(TEcole *ecole, const TProgressionPresencesTablette &progression,
                                 QStringList &lignes);
bool IntegrePresencesTablette(TEcole *ecole, const QString &fichier, const TProgressionPresencesTablette &progression,
                              QStringList &lignes);
