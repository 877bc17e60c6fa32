#pragma once

#include "statistics/ui/AssistantStatistiques.h"

#include <QString>

#include <functional>
#include <memory>

class TEcole;

// "Transmission des statistiques" to the administration (AGE): the results
// file of the previous school year, checked pupil by pupil, then uploaded
// (or, for a school of the network, copied where the network asks).
class TWizStatistique : public TAssistantStatistiques
{
    Q_OBJECT

public:
    explicit TWizStatistique(QWidget *parent = nullptr);
    ~TWizStatistique() override;

    // Makes the wizard's own year, the one before the program's, with the
    // caller's level filter and sites.
    void Initialise(TEcole *ecole);

    void FormShow() override;
    void wpVerificationShow() override;
    void wpFinShow() override;
    // "Terminer": true once the file was sent or copied.
    bool Finish();

    TEcole *Ecole() const override { return m_ecole.get(); }
    // The file written by the verification; empty until then.
    QString Fichier() const { return m_fichier; }
    bool VerificationReussie() const;

    // Network mode: where to copy the file (the proposed path given); empty
    // when the user gave up. A save dialog unless a test replaces it.
    std::function<QString(const QString &propose)> ChoisitDestination;

private:
    std::unique_ptr<TEcole> m_ecole;
    QString m_fichier;
};

// Opens the wizard modally on the year before the program's.
void OuvreStatistiquesAge(QWidget *parent, TEcole *ecole);
