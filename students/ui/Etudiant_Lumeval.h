#pragma once

#include "core/base/TDateTime.h"

#include <QGroupBox>
#include <QObject>
#include <QStringList>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QFrame;
class TFrmEtudiant;
class TParent;
class TParentEleve;
class TSynchronisationPlateforme;

// The "Lumeval" panel of a responsables page: the responsable's access to the
// online platform for the shown pupil. Object names end in 1 or 2 with the
// responsable (cbLumevalResp1, edLoginResp2...).
class TPanneauLumeval : public QGroupBox
{
public:
    TPanneauLumeval(TFrmEtudiant &fenetre, bool responsable2, QWidget *parent);

    bool Responsable2() const { return m_responsable2; }

    QCheckBox *cbLumevalResp;
    QLabel *lblLogin;
    QLineEdit *edLoginResp; // read-only
    QLabel *lblRespModifier;
    QFrame *panAvertissementResp;
    QLabel *lblCompareNomResp;
    QLabel *ulblOrthographeResp; // "-> Corriger"

private:
    bool m_responsable2;
};

// The platform routines of one record window, shared by its two panels.
// Each operation saves its flags in one transaction, then pushes them; a
// refused push is undone in one transaction and the box goes back.
class TLumevalEtudiant : public QObject
{
public:
    // The window's instance, made on first use.
    static TLumevalEtudiant &De(TFrmEtudiant &fenetre);

    // The responsable the routines work on: false the first, true the second.
    bool FResponsable2 = false;

    TPanneauLumeval *Panneau(bool responsable2) const;

    void AfficheLumeval(bool visible);
    void AfficheLogin(bool visible);
    bool NomIdentiqueLumeval();
    void ActiveAccesLumeval(TParent *compte);
    void DesactiveAccesLumeval(TParent *compte);
    void CorrigeResponsable1() { Corrige(false); }
    void CorrigeResponsable2() { Corrige(true); }
    void ProposeDocumentParents(bool modifie);

    void cbLumevalResp1MouseUp() { CaseCliquee(false); }
    void cbLumevalResp2MouseUp() { CaseCliquee(true); }
    void ulblOrthographeResp1Click() { CorrigeResponsable1(); }
    void ulblOrthographeResp2Click() { CorrigeResponsable2(); }

    // The panel part of the responsables pages' loaders.
    void Remplit(bool responsable2);

    // True while a push to the platform runs (the window is disabled then).
    bool EnvoiEnCours() const { return m_envoiEnCours; }

private:
    explicit TLumevalEtudiant(TFrmEtudiant &fenetre);

    TParent *Compte(bool responsable2) const;
    void CaseCliquee(bool responsable2);
    void Corrige(bool responsable2);
    // Runs the push with the window's actions off; false when there is no
    // engine or the platform refused.
    bool Pousse(const std::function<bool(TSynchronisationPlateforme &)> &envoi);
    void SauveComptesEtLiens();
    bool Utilisable() const;

    TFrmEtudiant &m_fenetre;
    bool m_envoiEnCours = false;
};

// "Modifié le : " and the date as the panels show it.
QString TexteModifieLumeval(TDateTime date);
