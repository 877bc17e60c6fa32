#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TEcole;
class TFichierPlateforme;
class TFrmSynchronisationAutomatique;

// The year's holidays for the platform's calendar, and the pupils'
// internships with their employer, representative and tutor. A writer error
// fails the step: nothing is uploaded.

bool EnvoieConges(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);
bool EnvoieStages(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);

// Holidays of every teaching level only (TYPE_ENSEIGNEMENT_CONCERNE 0).
// `progression` (records written, maximum, label) may be empty.
QString EcritConges(TFichierPlateforme &fichier, TEcole &ecole,
                    const std::function<void(int, int, const QString &)> &progression = {});
// `ignores` receives one line a skipped internship (pupil not in the year,
// internship missing from the pupil's list, a line without its five fields).
QString EcritStages(TFichierPlateforme &fichier, TEcole &ecole, QStringList *ignores = nullptr,
                    const std::function<void(int, int, const QString &)> &progression = {});
