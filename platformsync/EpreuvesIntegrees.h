#pragma once

#include <QString>
#include <array>
#include <optional>

class TFrmSynchronisationAutomatique;

// The integrated tests of the displayed year: each pupil's test with its
// parts and result ("epreuves"), and the subjects each test covers
// ("epreuves_matieres").
bool EnvoieEpreuves(TFrmSynchronisationAutomatique &moteur);
bool EnvoieEpreuvesMatieres(TFrmSynchronisationAutomatique &moteur);

// The platform's result of a pupil's test ("O", "N", or the moment's "V" or
// "NV" as stored, empty when unknown); nullopt: no element at all.
std::optional<QString> TypeResultatEpreuve(int typeEvaluation, int numEpreuve, const QString &resultat,
                                           const std::array<QString, 7> &moments);
