#pragma once

#include "shell/MurPhotos.h"

#include <functional>

class TEcole;
class TFrmMain;
class TProfesseur;
class TTypeRepas;

// The meal photo wall: today's meal of each pupil of the class or group
// chosen, cycled through the catalogue by clicks on his photo.
class TFrmPresenceRepas : public TMurPhotos
{
    Q_OBJECT

public:
    explicit TFrmPresenceRepas(QWidget *parent = nullptr);
    ~TFrmPresenceRepas() override;

    // professeurId above 0: the year's teacher of that identifier, whose
    // clicks need no further check; else the user `nom`.
    void Init(int professeurId, const QString &nom, TEcole *ecole);
    void FormShow();

    TProfesseur *Professeur() const { return m_professeur; }
    QString NomUtilisateur() const { return m_nom; }
    const QList<TTypeRepas *> &TypesRepas() const { return m_types; }
    void ClicCadre(TCadrePhoto *cadre, Qt::MouseButton bouton) override;
    void AfficheStatut(TCadrePhoto *cadre);

protected:
    void PrepareCadre(TCadrePhoto *cadre, TEleve *eleve) override;
    bool ArbreDeGroupes() const override;
    void AnneeChangee() override;

private:
    TEcole *m_ecole = nullptr;
    TProfesseur *m_professeur = nullptr;
    int m_professeurId = 0;
    QString m_nom;
    QString m_code;
    QList<TTypeRepas *> m_types;
};

// The meals tab's presence command, behind the meal module's version check;
// the device exchanges (scanning app, tablets) answer it when set up. The
// hook returns true once it docked its own window.
using TPresenceRepasAppareils = std::function<bool(TFrmMain &)>;
void SetPresenceRepasAppareils(TPresenceRepasAppareils hook);
void InstallPresenceRepasCommand();
