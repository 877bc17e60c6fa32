#pragma once

#include "core/ParamEdition.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TFrmParam;
class TImplantation;
class TImplantations;

// The pages of the parameters window.
enum class TPageParam { Ecole, Absences, Sms, Courriel, Repas, Frais, Plateforme, Documents, Options };

// How a setting is edited.
enum class TControleParam {
    Texte,     // an edit box
    Case,      // a tick box, its text the caption
    Secret,    // a masked edit box, never filled, with an erase button
    Annee,     // the school years
    Gsm,       // TypesConnexionGsm
    Banques7,  // the fee module's bank layouts
    Banques5,  // the meal module's, the first five
    Source     // the source of the pupil records
};

struct TParamCatalogue
{
    const char *Code;
    TPageParam Page;
    const char16_t *Libelle;
    TControleParam Controle;
    // The frame the setting is shown in on its page; none when null.
    const char16_t *Groupe = nullptr;
};

// Every setting the user sets, once, in page order.
const std::vector<TParamCatalogue> &CatalogueParametres();
QString TitrePageParam(TPageParam page);

// What other layers add to the window: the documents layer's tests of the
// typed SMS and mail settings, and pages of later subsystems (each made with
// the window as parent, given its title).
struct TParamPage
{
    QString Titre;
    std::function<QWidget *(TFrmParam &)> Cree;
};
struct TParamHooks
{
    std::function<void(TFrmParam &)> TestSms;
    std::function<void(TFrmParam &)> TestMail;
    std::vector<TParamPage> Pages;
};
TParamHooks &ParamHooks();
// Runs a page's write that returns false with the French reason: the reason
// or the program's exception is shown (an empty reason stays silent), and
// the page keeps what was typed.
bool EcritPageParam(const std::function<bool(QString &message)> &ecriture);
// Adds a page made over the year the main window holds (null when none).
void AjoutePageParamAnnee(const QString &titre, const std::function<QWidget *(TFrmParam &, TEcole *)> &cree);

// A page's list of items with identifiers: each row carries its item's
// identifier; the row of `selection` becomes current.
QTreeWidgetItem *AjouteLigneParam(QTreeWidget *liste, const QStringList &textes, int id, int selection);
// The identifier of the current row; 0 when none.
int IdLigneParam(const QTreeWidget *liste);
// Deletes the item of the current row through the page's write once the
// user confirmed; true when it went.
bool SupprimeLigneParam(const QTreeWidget *liste,
                        const std::function<bool(int id, QString &message)> &suppression);

inline const QString kTitreParametres = QStringLiteral("Paramètres de l'école");

// "Paramètres de l'école": the school's settings read from PARAM and written
// back through SaveParamChanges, and the school's sites (written at once).
class TFrmParam : public QDialog
{
public:
    explicit TFrmParam(QWidget *parent = nullptr);
    ~TFrmParam() override;

    // The control bound to the code; null when none.
    QWidget *ControleDe(const QString &code) const;
    // The value the control holds now, as it would be written (a secret:
    // the typed text; empty when untouched).
    QString ValeurSaisie(const QString &code) const;
    // A secret field left untouched: the stored value stands.
    bool SecretIntact(const QString &code) const;
    // The stored text read at opening (a secret's cipher text).
    QString ValeurLue(const QString &code) const;

    // Writes the changed settings; false, after telling why, when refused
    // (nothing written then).
    bool Enregistre();

    QTabWidget *pgcParametres;
    QPushButton *btnEnregistrer;
    QPushButton *btnAnnuler;
    QPushButton *btnCourrielTest;
    QPushButton *btnTestSms;
    QPushButton *btnTestMail;

    // The SMS account and the mail settings being typed.
    QLineEdit *edSmsPassword;
    QLineEdit *edSmsAcroEcole;
    QLineEdit *edSmsCodeUtilisateur;
    QLineEdit *edSmsCptClient;
    QLineEdit *edSMTP;
    QLineEdit *edSmtpPort;
    QCheckBox *chkSmtpTls;
    QLineEdit *edSmtpUser;
    QLineEdit *edSmtpPassword;
    QLineEdit *edLibelleExpediteur;
    QLineEdit *edEmailReponse;
    QLineEdit *edEmailEcole;

    QTreeWidget *lvImplantations;
    QPushButton *btnAjouterImplantation;
    QPushButton *btnModifierImplantation;
    QPushButton *btnSupprimerImplantation;
    TImplantations *Implantations() const { return m_implantations.get(); }

    // The school's logo and its head's signature, stored at once (the
    // Documents page): previews and their buttons.
    QLabel *imgLogo;
    QPushButton *btnChoisirLogo;
    QPushButton *btnSupprimerLogo;
    QLabel *imgSignature;
    QPushButton *btnChoisirSignature;
    QPushButton *btnSupprimerSignature;

private:
    struct Lu
    {
        QString valeur;
        QString actif;
        bool present = false;
    };
    struct Lien
    {
        const TParamCatalogue *entree = nullptr;
        QWidget *controle = nullptr;
        QString initial;     // the value shown at loading, as ValeurAffichee gives it
        bool efface = false; // a secret the user asked to blank
    };

    QWidget *CreePage(TPageParam page);
    QWidget *CreeControle(const TParamCatalogue &entree, QWidget *parent);
    void Charge();
    void AfficheValeur(Lien &lien);
    QString ValeurAffichee(const Lien &lien) const;
    QList<TParamChange> Changements() const;
    void RemplitImplantations();
    void AjouteImplantation();
    void ModifieImplantation();
    void SupprimeImplantation();
    void EnvoieCourrielTest();
    QWidget *CreeImagesEcole(QWidget *parent);
    void AfficheImagesEcole();
    void ChoisitImageEcole(int id);
    void RetireImageEcole(int id);

    QHash<QString, Lien> m_liens;
    QHash<QString, Lu> m_lus;
    std::unique_ptr<TImplantations> m_implantations;
};

// A site's code, labels and address: OK writes nothing itself, the caller
// saves through the collection.
class TFrmImplantation : public QDialog
{
public:
    explicit TFrmImplantation(QWidget *parent = nullptr);
    void Lit(const TImplantation &site);
    void Ecrit(TImplantation &site) const;

    QLineEdit *edCode;
    QLineEdit *edLibelleCourt;
    QLineEdit *edLibelleLong;
    QLineEdit *edAdresse;
    QLineEdit *edCodePostal;
    QLineEdit *edLocalite;
    QLineEdit *edTelephone;
    QPushButton *btnOk;
    QPushButton *btnAnnuler;
};

inline const QString kRefusParametres =
    QStringLiteral("Vous n'avez pas le droit de modifier les paramètres de l'école.");

// Opens the window modally for a user with the change right and the
// Etablissement module; refuses with a message otherwise.
void OuvreParametresEcole(QWidget *parent);
