#pragma once

#include "core/base/TDateTime.h"
#include "students/ui/PagePreInscription.h"

#include <QImage>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TPagePreInscriptionResponsable1;
class TPagePreInscriptionResponsable2;

// The pupil's identity page of the pre-enrolment wizard (wpInformationEleve):
// typed, read from the identity card or filled from a pupil already known.
class TPagePreInscriptionEleve : public TPagePreInscription
{
    Q_OBJECT

public:
    explicit TPagePreInscriptionEleve(TEtatPreInscription &etat, QWidget *parent = nullptr);

    void Efface() override;
    void Charge(const TDonneesInscription &donnees) override;
    void Stocke(TDonneesInscription &donnees) const override;
    bool PeutQuitter(bool enAvant) override;

    // The birth date typed; 0 when the text is not a date.
    TDateTime Naissance() const;
    // The checks the three pages share on leaving forward: the birth date,
    // then the national number's length; each failure told.
    bool VerifieDateEtNiss();
    // The adult pupil is his own first responsable; the address given (from
    // the card) goes to that page when not empty.
    void AppliqueRegleMajeur(const QString &rue = QString(), const QString &codePostal = QString(),
                             const QString &localite = QString());

    QLineEdit *edNom = nullptr;
    QLineEdit *edPrenom = nullptr;
    QLineEdit *edNumNational = nullptr;
    QPushButton *btnValidationActivite = nullptr;
    QComboBox *cmbSexe = nullptr;
    QComboBox *cmbNationalite = nullptr;
    QLineEdit *edDateNaissance = nullptr;
    QLineEdit *edLocaliteNais = nullptr;
    QComboBox *cmbPaysNais = nullptr;
    QLabel *imgPhoto = nullptr;
    QPushButton *btnCarteIdentiteEleve = nullptr;
    QLabel *lblLectureEleve = nullptr;

public Q_SLOTS:
    void btnCarteIdentiteEleveClick();
    void btnValidationActiviteClick();
    void edNumNationalChange();
    void edLocaliteNaisChange();

private:
    void ChercheEleveExistant(const QString &niss);
    void MontrePhoto(const QImage &photo);
    TPagePreInscriptionResponsable1 *Responsable1() const;

    QImage m_photo;
    // Set while the pages are loaded: a number loaded is no search (a found
    // pupil's filling would search again).
    bool m_remplissage = false;
};

// A responsable's page; the first and the second differ by their names,
// their required fields and what belongs to each alone.
class TPagePreInscriptionResponsable : public TPagePreInscription
{
    Q_OBJECT

public:
    TPagePreInscriptionResponsable(TEtatPreInscription &etat, int numero, QWidget *parent = nullptr);

    void Efface() override;
    void Charge(const TDonneesInscription &donnees) override;
    void Stocke(TDonneesInscription &donnees) const override;
    bool PeutQuitter(bool enAvant) override;

    int Numero() const { return m_numero; }

    QComboBox *cmbTitre = nullptr;
    QLineEdit *edNom = nullptr;
    QLineEdit *edPrenom = nullptr;
    QComboBox *cmbQualite = nullptr;
    QLineEdit *edTelephone1 = nullptr;
    QLineEdit *edTelephone2 = nullptr;
    QLineEdit *edRue = nullptr;
    QLineEdit *edCP = nullptr;
    QLineEdit *edLocalite = nullptr;
    QComboBox *cmbPays = nullptr;
    QCheckBox *cbMail = nullptr;
    QLineEdit *edMail = nullptr;
    QCheckBox *cbSms = nullptr;
    QComboBox *cmbSms = nullptr;
    QCheckBox *cbIdem = nullptr; // the second page's "Idem que le responsable 1"
    QPushButton *btnCarteIdentite = nullptr;
    QLabel *lblLecture = nullptr;

public Q_SLOTS:
    void btnCarteIdentiteClick();
    void cbMailClick();
    void cbSmsClick();
    void cbIdemClick();
    void edTelephoneExit();
    void edLocaliteChange();

protected:
    TResponsableInscription &Responsable(TDonneesInscription &donnees) const;
    const TResponsableInscription &Responsable(const TDonneesInscription &donnees) const;

    const int m_numero;
};

class TPagePreInscriptionResponsable1 : public TPagePreInscriptionResponsable
{
    Q_OBJECT

public:
    explicit TPagePreInscriptionResponsable1(TEtatPreInscription &etat, QWidget *parent = nullptr);

    void Efface() override;
    // The pupil is the responsable (adult) or the page is back to its own
    // required fields.
    void PasseMajeur(bool majeur, const QString &sexe, const QString &nom, const QString &prenom,
                     const QString &rue, const QString &codePostal, const QString &localite);
    // Adult state: the names are the pupil's, not the page's required ones.
    bool EstMajeur() const;

public Q_SLOTS:
    void btnCarteIdentiteResp1Click() { btnCarteIdentiteClick(); }
};

class TPagePreInscriptionResponsable2 : public TPagePreInscriptionResponsable
{
    Q_OBJECT

public:
    explicit TPagePreInscriptionResponsable2(TEtatPreInscription &etat, QWidget *parent = nullptr);

public Q_SLOTS:
    void btnCarteIdentiteResp2Click() { btnCarteIdentiteClick(); }
};
