#pragma once

#include "core/CommLibrary.h"
#include "documents/ui/TRapport.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QString>
#include <QTextEdit>
#include <QTreeWidget>
#include <memory>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLibrary;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class TEcole;
class TEleve;

// ---- What the two mail windows share (this wizard and TFrmEnvoiMailGenerique)

// TLS mode of the school's settings: 2 (TLS from the first byte) when
// SMTP_TLS is on, else 1 (STARTTLS) when both user and password are filled,
// else 0.
int MailSecurityMode(bool tls, const QString &user, const QString &password);
// SMTP_SRV, SMTP_PORT, SMTP_USER, SMTP_PASS and the mode above.
TSmtpParam MailSmtpSettings();
// The program's communication library (GlobalVar.CommLibrary), loaded on the
// first mail and kept for the rest of the run; nullptr after the loader's
// missing-file box.
QLibrary *MailCommLibrary();

// The bodies of one mail: the HTML made from the RTF, or, when the library
// makes nothing of it, the plain text as the text body (sent as HTML its
// line ends would be lost).
struct TCorpsMail
{
    QString html;
    QString texte;
};
TCorpsMail MailBody(QLibrary *library, const QByteArray &rtf, const QString &plainText);

// The batches of a blind-copy pass: a batch goes out after the address at
// position 25, 50, 75... (from 0) and after the last one, so 26 addresses
// first, then 25. The sizes, in order.
QList<int> MailBatchSizes(int addressCount);

// A list row's sending state, kept in the row (column 0) and shown as its
// picture: kMailEnvoye sent, kMailRefuse refused, kMailSansEtat not tried.
constexpr int kRoleEtatEnvoiMail = Qt::UserRole + 42;
constexpr int kMailSansEtat = -1;
constexpr int kMailEnvoye = 0;
constexpr int kMailRefuse = 1;
QIcon MailStateIcon(int state);
void SetMailRowState(QTreeWidgetItem *row, int state);
int MailRowState(const QTreeWidgetItem *row);

// The panel "Progression de l'envoi:" with its bar (0 to 100) and its
// percentage label, as both windows show it.
QFrame *MailProgressPanel(QWidget *parent, QProgressBar *&bar, QLabel *&percent);

// The printed list of the refused mails: the list view's columns and rows
// through a TRapport of that name, variables NomEcole and (when not empty)
// AnneeScolaire. The builder's trees live as long as the report.
struct TRapportErreursMail
{
    std::unique_ptr<QTreeWidget> donnees; // the builder's records
    std::unique_ptr<TRapport> rapport;
};
inline const QString kRapportErreursMail = QStringLiteral("Erreurs lors de l'envoi des courriels");
std::unique_ptr<TRapportErreursMail> CreeRapportErreursMail(const QTreeWidget *liste, const QString &anneeScolaire);

// The editor of the body: its writing area inset from the frame, as a page.
class TEditeurMail : public QTextEdit
{
public:
    using QTextEdit::QTextEdit;
    void SetInsets(int left, int top, int right) { setViewportMargins(left, top, right, 0); }
    QMargins Insets() const { return viewportMargins(); }
};

// "Assistant d'envoi de courriers électroniques": subject, formatted body,
// pupils, one attachment, follow-up choice, then the sending in blind-copy
// batches; the refused pupils stay listed for "Réessayer" and the error
// report.
class TFrmAssistantEnvoiMail : public QDialog
{
public:
    static const QString kTitre;
    enum Page { PageSujet, PageContenu, PageEleves, PagePieceJointe, PageSuivi, PageFin, NombrePages };

    explicit TFrmAssistantEnvoiMail(QWidget *parent = nullptr);
    ~TFrmAssistantEnvoiMail() override;

    void SetEcole(TEcole *ecole);
    TEcole *Ecole() const { return m_ecole; }

    // Classes and their present pupils with an address, the pupils without
    // any address and the classes left empty not shown.
    void BuildStudentTree();
    void PrepareEndPage();
    // One pass over the ticked pupils; false when nothing could run (no library).
    bool SendMails();
    void PrintErrorReport();

    int PageIndex() const;
    // Forward through the page's leaving rule; false when it keeps the page.
    bool Suivant();
    void Precedent();
    // Finish (or "Réessayer"): a pass, then the window closes unless
    // refusals are pending.
    void Terminer();
    void Annuler();
    // Escape and the close box: refused while refusals wait for "Réessayer".
    void reject() override;
    bool ErreursEnAttente() const { return m_erreurs; }
    // The pupil rows ticked in the tree.
    int NombreElevesCoches() const;
    // Chooses the attachment (the open dialog's file); false when refused.
    bool JoindreFichier(const QString &chemin);

    // Page titles.
    QLabel *lblTitre;
    QLabel *lblSousTitre;
    QStackedWidget *pages;
    QPushButton *btnPrecedent;
    QPushButton *btnSuivant;
    QPushButton *btnTerminer;
    QPushButton *btnAnnuler;
    // Subject.
    QLineEdit *edLibelle;
    // Body.
    TEditeurMail *richDocument;
    QComboBox *cmbFontName;
    QSpinBox *edFontSize;
    QToolButton *btnUndo;
    QToolButton *btnCut;
    QToolButton *btnCopy;
    QToolButton *btnPaste;
    QToolButton *btnBold;
    QToolButton *btnItalic;
    QToolButton *btnUnderline;
    QToolButton *btnAlignLeft;
    QToolButton *btnAlignCenter;
    QToolButton *btnAlignRight;
    QMenu *pmEditeur;
    QAction *actAnnuler;
    QAction *actCouper;
    QAction *actCopier;
    QAction *actColler;
    QAction *actSupprimer;
    QAction *actSelectionnerTout;
    // Pupils.
    QTreeWidget *tvEleve2;
    QToolButton *SpeedButton2;
    QToolButton *SpeedButton1;
    QToolButton *btnEleve;
    QLabel *lblNbEleves;
    // Attachment.
    QPushButton *btnAjoutPieceJointe;
    QPushButton *btnSupprimePieceJointe;
    QLabel *lblPieceJointe;
    // Follow-up.
    QRadioButton *rbOui;
    QRadioButton *rbNon;
    // End.
    QLabel *lblStatutEnvoi;
    QLabel *lblAppuyer;
    QTreeWidget *ListView1;
    QFrame *pnlProgression;
    QLabel *lblPourcentage;
    QProgressBar *pbEnvoi;
    QFrame *PanErreur;
    QLabel *fpurlImpression;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    struct Destinataire
    {
        QString adresse;
        TEleve *eleve;
    };

    QWidget *CreePageSujet();
    QWidget *CreePageContenu();
    QWidget *CreePageEleves();
    QWidget *CreePagePieceJointe();
    QWidget *CreePageSuivi();
    QWidget *CreePageFin();
    void AllerA(int page);
    void EntreePageContenu();
    void MontreAttributs();
    void AppliqueFormat(const class QTextCharFormat &format);
    void ArbreCoche(QTreeWidgetItem *item, int column);
    void CocheTout(bool coche);
    void Recompte();
    void ChoisitPieceJointe();
    void SupprimePieceJointe();
    QList<Destinataire> Destinataires() const;
    QTreeWidgetItem *LigneListe(const TEleve *eleve) const;
    void Envoye(const Destinataire &d, const QString &sujet);
    void Refuse(const Destinataire &d, const QString &erreur);
    void Progression(int faits, int total);
    void FinAvecErreurs();

    TEcole *m_ecole = nullptr;
    bool m_listeAReconstruire = true;
    bool m_erreurs = false;
    bool m_majBarre = false;
    bool m_cochage = false;
};

// The main window's "Envoi de courriers électroniques": the wizard, modal,
// with the displayed year, when the school has an SMTP server (SMTP_SRV).
void RegisterEnvoiMailCommand();
// What the command does; false when SMTP_SRV is blank (nothing opened, its
// warning shown).
bool OuvreAssistantEnvoiMail(TEcole *ecole, QWidget *parent);
