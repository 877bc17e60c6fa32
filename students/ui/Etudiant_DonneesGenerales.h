#pragma once

#include "students/ui/PageEtudiant.h"

#include <QObject>
#include <functional>

class QComboBox;
class QLineEdit;
class TEleve;

// The moments of a control that Qt gives no signal for: focus in and out, a
// click, and whether the control takes keyboard, mouse and wheel input at all
// (the country boxes show a value and take none).
class TCrochetSaisie : public QObject
{
public:
    // Installed on `controle`, owned by it.
    static TCrochetSaisie *Installe(QWidget *controle);

    std::function<void()> Entree;
    std::function<void()> Sortie;
    std::function<void()> Clic;
    bool RefuseSaisie = false;

protected:
    bool eventFilter(QObject *objet, QEvent *event) override;

private:
    using QObject::QObject;
};

// The page "Données générales": identity, own contacts, competence level.
// Its handlers also serve the header's name, first name and matricule.
class TPageDonneesGenerales : public TPageEtudiant
{
public:
    explicit TPageDonneesGenerales(TFrmEtudiant &fenetre);
    void Charge() override;

    // Shown only (from the display record).
    QLineEdit *edDateNaissance;
    QLineEdit *edPaysNaissance;
    QLineEdit *edNationalite;
    // Written on leave.
    QLineEdit *edLieuNaissance;
    QLineEdit *edNiss;
    QLineEdit *edTelephone;
    QLineEdit *edMailEleve;
    QLineEdit *edCompteBancaireEleve;
    QComboBox *edNiveauCompetence;

    // Leaving (or Enter in) the identity boxes: written when the box is open.
    void edNomExit();
    void edPrenomExit();
    void edLieuNaissanceExit();
    void edNissExit();
    // The pupil's own phone is written whatever the identity rule.
    void edTelephoneExit();
    // Same year as the main window only.
    void edMailEleveExit();
    void edCompteBancaireEleveExit();
    void edNiveauCompetenceChange();
    void edMatriculeExit();
    void edMatriculeClick();
    void edNomEnter();
    void edPrenomEnter();
    void edTelephoneEnter();
    // Bold while focused when the box is open; shared with the first
    // responsable's boxes and the studies page's integration date.
    static void edLieuNaissanceEnter(QLineEdit *box);
    static void PoliceNormale(QLineEdit *box);

    // NOM, PRENOM, TELEPHONE, NISS and LIEU_NAISSANCE in one write.
    void EcritIdentite();

private:
    // The pupil whose values the page's boxes hold: another page may be
    // active while the header shows a new pupil.
    bool ChargePour(const TEleve *eleve) const;

    const TEleve *m_eleveCharge = nullptr;
    int m_eleveIdCharge = 0;
    // The INFO_ELEVE values shown: a write is conditioned on them.
    QString m_compteAffiche, m_niveauAffiche;
};
