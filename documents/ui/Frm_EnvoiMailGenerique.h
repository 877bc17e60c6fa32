#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <Qt>
#include <functional>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

// How a caller hands its recipients to TFrmEnvoiMailGenerique: a tree whose
// every item (top-level or not) is one letter. Its name=value lines are the
// report builders' fields (ReportTreeItems.h: "MailResponsable",
// "NomEleve", "ClasseEleve"); the RTF document, the original's "DocRTF"
// object, is the item's data in kRoleDocRtf (a QByteArray). An item
// without an address or a document is not listed.
constexpr int kRoleDocRtf = Qt::UserRole + 41;
QTreeWidgetItem *AjouteLettreMail(QTreeWidget *arbre, const QString &mailResponsable, const QString &nomEleve,
                                  const QString &classeEleve, const QByteArray &rtf);

// A run whose letters each carry a file made for it: before a letter's mail
// `Prepare` gives its subject, body and attachment, or an error that fails
// the row unsent; `Termine` hears the letter's final outcome (an empty
// error: sent) once its row shows it. An empty subject or body keeps the
// window's own.
struct TPieceJointeMail
{
    QString sujet;
    QByteArray corpsRtf;
    QString fichier;
    QString erreur;
};
struct TRouteMailPieceJointe
{
    std::function<TPieceJointeMail(const QTreeWidgetItem *noeud)> Prepare;
    std::function<void(const QTreeWidgetItem *noeud, const TPieceJointeMail &piece, const QString &erreur)> Termine;
};

// "Envoyer un courrier électronique": one personal mail a recipient of the
// tree, each with its own document; the refused ones stay listed with their
// error for "Réessayer" and the error report.
class TFrmEnvoiMailGenerique : public QDialog
{
public:
    static const QString kTitre;
    explicit TFrmEnvoiMailGenerique(QWidget *parent = nullptr);
    ~TFrmEnvoiMailGenerique() override;

    // The tree is the caller's and must outlive the window.
    void Init(QTreeWidget *arbre, const QString &sujet);
    void SetRoutePieceJointe(TRouteMailPieceJointe route) { m_route = std::move(route); }
    void ShowRecipients();
    void SendMails();
    void PrintErrorReport();
    bool ErreursEnAttente() const { return m_erreurs; }
    // Set by "Annuler" during a pass; the pass asks after its recipient.
    void DemandeAnnulation() { m_annuler = true; }

    QLabel *lblStatutEnvoi;
    QTreeWidget *ListView2;
    QPushButton *btnEnvoi;
    QPushButton *btnAnnuler;
    QFrame *pnlProgression;
    QLabel *lblPourcentage;
    QProgressBar *pbEnvoi;
    QFrame *PanErreur;
    QLabel *fpurlImpression;
    // Reads a document for its plain text when the library makes no HTML of it.
    QTextEdit *richTexte;

private:
    void Annuler();
    void Progression(int faits, int total);

    QTreeWidget *m_arbre = nullptr;
    QString m_sujet;
    bool m_erreurs = false;
    bool m_annuler = false;
    bool m_enCours = false;
    TRouteMailPieceJointe m_route;
};
