#pragma once

#include "core/base/TDateTime.h"
#include "documents/SmsRoutes.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class QWidget;
class TClasse;
class TEcole;
class TEleve;

// The two "Envoi de SMS" wizards to the families share one window; what
// tells them apart is this table, not a second copy of the code.
struct TVarianteEnvoiSms
{
    TFenetreSms Fenetre;
    QString SousTitreMessage;   // wpMessage
    int LimiteEtendue;          // the text limit with SMS_EXTEND (149 without)
    QString LibelleMemorise;    // cbMemorise
    bool MemoriseCoche;         // ticked at start
    bool MemoriseModifiable;    // the user may change it
    bool AvecResponsable2;      // a second responsable's number lists the pupil too
    bool ListeAuPremierPassage; // lists built when wpMessage is first left, not when shown
};
const TVarianteEnvoiSms &VarianteEnvoiSms(TFenetreSms fenetre);

inline constexpr int kLimiteSms = 149;
inline constexpr int kSeuilDeuxSms = 150; // from this length the text counts twice
inline constexpr int kLotSpryng = 50;     // numbers per gateway call
inline const QString kAucunModeSms = QStringLiteral("Aucun mode d'envoi de SMS n'est configuré.");

// The Spryng calls of the family windows and the test window: a batch
// (TDataModule1.SendSms) and one number (SendSmsTo). Tests replace them; an
// empty pair restores the program's. They run on a worker thread: no box, no
// database.
struct TAppelsSpryng
{
    std::function<bool(const QString &texte, const QStringList &numeros, QString &reponse)> Lot;
    std::function<bool(const QString &texte, const QString &numero, QString &reponse)> Un;
};
void SetAppelsSpryngForTests(TAppelsSpryng appels);
bool SpryngLot(const QString &texte, const QStringList &numeros, QString &reponse);
bool SpryngUn(const QString &texte, const QString &numero, QString &reponse);
// What SendSms would refuse with a box, checked on the window's thread before
// any call: the sub-account, its key and (for the program's own calls) the
// library. False after the box.
bool SpryngPret();
// Route 4's library checked on the window's thread before the call (the
// call itself, on a worker, must not show the missing-file or obsolete box):
// false after that box.
bool OvhPret();
// The maker's OVH account name (deployment setting Deploiement/CompteSmsOvh).
QString CompteOvhEditeur();

// The recap of the last page.
QString TexteRecapSms(const QString &message, const QStringList &noms);

// One number waiting for the Spryng batch: the pupil and the number as sent.
struct TNumeroSpryng
{
    TEleve *Eleve = nullptr;
    QString Numero;
};

class TFrmEnvoiSMSBase : public QDialog
{
public:
    // Hands over the year and the pupil selected in the main window (may be
    // null); the pupil is offered when it has not left and has a number.
    void Init(TEcole *ecole, TEleve *eleve);

    const TVarianteEnvoiSms &Variante() const { return m_variante; }
    int Limite() const { return m_limite; }
    // The pupils of the last page, with their shown names.
    const QList<QPair<QString, TEleve *>> &Selection() const { return m_selection; }
    bool ListesConstruites() const { return m_listesConstruites; }

    QStackedWidget *Pages;
    QWidget *wpMessage;
    QWidget *wpSelectionEleve;
    QWidget *wpFinAssistant;
    QLabel *lblTitre;
    QLabel *lblSousTitre;
    QPlainTextEdit *Memo1;
    QLabel *lblMaxCaractere;
    QLabel *lblNombreCaractere;
    QLabel *lbl2SMS;
    QFrame *PanProgressionEleve;
    QProgressBar *ProgressBar1;
    QRadioButton *rbEleve;
    QLabel *lblEleve;
    QRadioButton *rbListeEleve;
    QRadioButton *rbListeClasse;
    QTreeWidget *LstEleve;
    QTreeWidget *lstClasse;
    QPushButton *btnSelectAll;
    QPushButton *btnSelectNone;
    QLabel *Label3;
    QPlainTextEdit *memRecap;
    QCheckBox *cbMemorise;
    QFrame *PanProgressionEnvoi;
    QLabel *lblProgressionPourcent;
    QProgressBar *progressFrais;
    QPushButton *btnPrecedent;
    QPushButton *btnSuivant;
    QPushButton *btnAnnuler;
    QPushButton *btnEnvoyer;

    // The steps of the window, public for the tests as the user's clicks.
    void AfficheEleve();
    void Suivant();
    void Precedent();
    void wmWizard1Finish();
    // The batch of numbers to the gateway (one call), or number by number
    // when it holds one or the gateway refuses it whole.
    void SendSpryngBatch(const QString &texte, const QList<TNumeroSpryng> &lot, QStringList &erreurs);

protected:
    TFrmEnvoiSMSBase(TFenetreSms fenetre, QWidget *parent);
    void showEvent(QShowEvent *event) override;
    // Closing tells the other windows (6053) of the pupil handed over.
    void done(int result) override;

private:
    void Memo1Change();
    void ChoixDestinataires();
    void ListeChange();
    void CocheListeVisible(bool coche);
    void MontrePage(QWidget *page);
    void wpSelectionEleveShow();
    void wpFinAssistantShow();
    bool wpMessageCanHide();
    bool EleveListe(TEleve *eleve) const;
    void Progression(int position, int total);

    const TVarianteEnvoiSms &m_variante;
    TEcole *m_ecole = nullptr;
    TEleve *m_eleve = nullptr;
    int m_limite = kLimiteSms;
    bool m_listesConstruites = false;
    bool m_ferme = false;
    bool m_montre = false;
    bool m_envoiCommence = false; // Envoyer stays disabled afterwards
    TDateTime m_date;
    QList<QPair<QString, TEleve *>> m_selection;
};

// Before the new SMS module: routes 3 and 4.
class TFrmEnvoiSMS : public TFrmEnvoiSMSBase
{
public:
    explicit TFrmEnvoiSMS(QWidget *parent = nullptr);
};

// With the new SMS module: Spryng (routes 3 and 4 while the module is off).
class TFrmEnvoiSMS2 : public TFrmEnvoiSMSBase
{
public:
    explicit TFrmEnvoiSMS2(QWidget *parent = nullptr);
};

// "Message SMS": TFrmEnvoiSMS2 with the new module and a library of at least
// 1.9.7.0, TFrmEnvoiSMS without it and at least 1.6.0.0; modal. False when
// the window's road lacks a setting or the library stopped it (its box shown).
bool OuvreMessageSms(TEcole *ecole, TEleve *eleve, QWidget *parent);
void RegisterMessageSmsCommand();
