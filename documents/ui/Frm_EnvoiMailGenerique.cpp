/*
 * Sends one personal mail to each letter held in a caller's tree. Init keeps the tree and the
 * subject, ShowRecipients copies the usable items into a flat list whose rows point back to them,
 * and SendMails walks that list, so the calls must come in that order. Each letter's RTF is turned
 * into a mail body on the window's side and sent in the background, and its row then carries the
 * outcome. After a pass with refusals only the unsent rows remain, and the same button starts
 * SendMails again on them.
 */
#include "documents/ui/Frm_EnvoiMailGenerique.h"

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/ui/BackgroundCall.h"
#include "documents/ui/Frm_AssistantEnvoiMail.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/SmsRunEnd.h"
#include "platform/rtf/RtfReader.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The item of the caller's tree that a list row stands for.
QTreeWidgetItem *MailGeneriqueNoeud(const QTreeWidgetItem *row)
{
    // ShowRecipients stores the item's address under this role, so the pointer is valid only while
    // the caller's tree keeps that item.
    return static_cast<QTreeWidgetItem *>(row->data(0, Qt::UserRole).value<void *>());
}

// Gives the text after "nom=" in the first matching field, whatever its case, or an empty string
// when there is none. For "ClasseEleve" the prefix is 12 characters long, so "ClasseEleve=3A"
// gives "3A". Having the equals sign in the prefix keeps a short name from matching a longer one,
// and an equals sign inside the value is kept.
QString MailGeneriqueChamp(const QTreeWidgetItem *noeud, const QString &nom)
{
    const QString prefixe = nom + QLatin1Char('=');
    for (const QString &ligne : ReportItemFields(noeud))
        if (ligne.startsWith(prefixe, Qt::CaseInsensitive))
            return ligne.mid(prefixe.size());
    return QString();
}

// An item without a document gives an empty array, which ShowRecipients and SendMails both treat
// as "no letter here".
QByteArray MailGeneriqueDocument(const QTreeWidgetItem *noeud)
{
    return noeud->data(0, kRoleDocRtf).toByteArray();
}

// Works on a copy of the label's palette so that only the text colour changes. SendMails sets
// black at the start of a pass to undo the red of a refused one.
void MailGeneriqueCouleur(QLabel *label, const QColor &couleur)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, couleur);
    label->setPalette(p);
}

} // namespace

// The three field names must stay the ones ShowRecipients looks up, and the document must go under
// kRoleDocRtf. Nothing is checked here: a letter with a blank address or an empty document is
// still added to the tree, and it is ShowRecipients that leaves it out.
QTreeWidgetItem *AjouteLettreMail(QTreeWidget *arbre, const QString &mailResponsable, const QString &nomEleve,
                                  const QString &classeEleve, const QByteArray &rtf)
{
    QTreeWidgetItem *item = AddReportItem(arbre, nullptr, nomEleve,
                                          {QStringLiteral("MailResponsable=") + mailResponsable,
                                           QStringLiteral("NomEleve=") + nomEleve,
                                           QStringLiteral("ClasseEleve=") + classeEleve});
    item->setData(0, kRoleDocRtf, rtf);
    return item;
}

const QString TFrmEnvoiMailGenerique::kTitre = QStringLiteral("Envoyer un courrier électronique");

TFrmEnvoiMailGenerique::TFrmEnvoiMailGenerique(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmEnvoiMailGenerique"));
    setWindowTitle(kTitre);
    resize(720, 480);

    lblStatutEnvoi = new QLabel(this);
    lblStatutEnvoi->setObjectName(QStringLiteral("lblStatutEnvoi"));
    ListView2 = new QTreeWidget(this);
    ListView2->setObjectName(QStringLiteral("ListView2"));
    ListView2->setRootIsDecorated(false);
    ListView2->setColumnCount(4);
    ListView2->setHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Classe"),
                                QStringLiteral("Adresse mail du responsable"), QStringLiteral("Erreur")});
    ListView2->setColumnWidth(0, 165);
    ListView2->setColumnWidth(1, 120);
    ListView2->setColumnWidth(2, 190);
    // The error column and the header stay hidden until a pass ends with refusals; SendMails hides
    // them again when a new pass starts.
    ListView2->setColumnHidden(3, true);
    ListView2->header()->setVisible(false);

    // The panel comes with its bar and percentage label, the two widgets that Progression writes
    // to.
    pnlProgression = MailProgressPanel(this, pbEnvoi, lblPourcentage);
    pnlProgression->hide();

    PanErreur = new QFrame(this);
    PanErreur->setObjectName(QStringLiteral("PanErreur"));
    PanErreur->setFrameShape(QFrame::StyledPanel);
    auto *erreur = new QVBoxLayout(PanErreur);
    erreur->addWidget(new QLabel(
        QStringLiteral("Des erreurs se sont produites durant le traitement de certains messages."), PanErreur));
    erreur->addWidget(new QLabel(QStringLiteral("Appuyez sur le bouton Réessayer afin de tenter un nouvel envoi pour "
                                                "les courriels en échec."),
                                 PanErreur));
    fpurlImpression = new QLabel(QStringLiteral("<a href=\"#\">Imprimer le rapport des erreurs</a>"), PanErreur);
    fpurlImpression->setObjectName(QStringLiteral("fpurlImpression"));
    connect(fpurlImpression, &QLabel::linkActivated, this, [this] { PrintErrorReport(); });
    erreur->addWidget(fpurlImpression);
    PanErreur->hide();

    // A working document, hidden and in no layout: SendMails loads each letter's RTF into it to
    // get the plain text.
    richTexte = new QTextEdit(this);
    richTexte->setObjectName(QStringLiteral("richTexte"));
    richTexte->hide();

    btnEnvoi = new QPushButton(QStringLiteral("Envoyer"), this);
    btnEnvoi->setObjectName(QStringLiteral("btnEnvoi"));
    // Stays disabled until ShowRecipients has listed at least one letter.
    btnEnvoi->setEnabled(false);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    // Without this, Enter could press one of the buttons, since push buttons in a dialog are
    // auto-default.
    for (QPushButton *b : {btnEnvoi, btnAnnuler})
        b->setAutoDefault(false);
    connect(btnEnvoi, &QPushButton::clicked, this, [this] { SendMails(); });
    connect(btnAnnuler, &QPushButton::clicked, this, [this] { Annuler(); });

    auto *boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(btnEnvoi);
    boutons->addWidget(btnAnnuler);
    boutons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblStatutEnvoi);
    layout->addWidget(ListView2, 1);
    layout->addWidget(pnlProgression);
    layout->addWidget(PanErreur);
    layout->addLayout(boutons);
}

TFrmEnvoiMailGenerique::~TFrmEnvoiMailGenerique() = default;

// Only remembers the source; the list stays as it was until ShowRecipients is called.
void TFrmEnvoiMailGenerique::Init(QTreeWidget *arbre, const QString &sujet)
{
    m_arbre = arbre;
    m_sujet = sujet;
}

void TFrmEnvoiMailGenerique::ShowRecipients()
{
    if (!m_arbre) {
        ShowWarning(QStringLiteral("Aucune données d'envoi n'a été fournie."));
        return;
    }
    // The list is rebuilt from the tree, so calling this again drops the outcomes and errors of an
    // earlier pass.
    ListView2->clear();
    // Nested items count as letters too, and the flat list keeps the order in which the tree is
    // walked.
    for (QTreeWidgetItem *noeud : ReportItemsPreOrder(m_arbre)) {
        const QString adresse = MailGeneriqueChamp(noeud, QStringLiteral("MailResponsable"));
        if (adresse.trimmed().isEmpty() || MailGeneriqueDocument(noeud).isEmpty())
            continue;
        auto *row = new QTreeWidgetItem(ListView2, {MailGeneriqueChamp(noeud, QStringLiteral("NomEleve")),
                                                    MailGeneriqueChamp(noeud, QStringLiteral("ClasseEleve")),
                                                    adresse, QString()});
        // The row keeps its way back to the tree item: SendMails reads the document from there and
        // hands the same item to the route's callbacks.
        row->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(noeud)));
    }
    const int n = ListView2->topLevelItemCount();
    if (n == 0)
        lblStatutEnvoi->setText(QStringLiteral("Aucun destinataire choisi"));
    else if (n == 1)
        lblStatutEnvoi->setText(
            QStringLiteral("Votre document est prêt à être envoyé aux responsables de l'élève suivant :"));
    else
        lblStatutEnvoi->setText(
            QStringLiteral("Votre document est prêt à être envoyé aux responsables des élèves suivants (%1 "
                           "destinataires) :")
                .arg(n));
    btnEnvoi->setEnabled(n > 0);
}

void TFrmEnvoiMailGenerique::Progression(int faits, int total)
{
    // Integer division rounds down: 1 of 3 gives 33, 3 of 3 gives 100. A total of zero counts as
    // finished, which also avoids dividing by zero.
    const int pourcent = total > 0 ? faits * 100 / total : 100;
    pbEnvoi->setValue(pourcent);
    lblPourcentage->setText(QString::number(pourcent) + QLatin1Char('%'));
}

void TFrmEnvoiMailGenerique::SendMails()
{
    if (!m_arbre) {
        ShowWarning(QStringLiteral("Aucune données d'envoi n'a été fournie."));
        return;
    }
    const TSmtpParam smtp = MailSmtpSettings();
    PanErreur->hide();
    pnlProgression->show();
    // A total of 1 is passed so that the bar starts at 0%; a total of 0 would show 100%.
    Progression(0, 1);
    ListView2->header()->setVisible(false);
    ListView2->setColumnHidden(3, true);
    QLibrary *library = MailCommLibrary();
    if (!library)
        return;
    lblStatutEnvoi->setText(QStringLiteral("Envoi en cours..."));
    MailGeneriqueCouleur(lblStatutEnvoi, Qt::black);
    m_erreurs = false;
    m_annuler = false;
    btnEnvoi->setEnabled(false);
    // While this is set, "Annuler" only raises m_annuler instead of closing the window under the
    // running loop.
    m_enCours = true;

    const QString sujet = m_sujet;
    const QString nomExpediteur = GlobalParams.EMAIL_SNDR;
    const QString expediteur = GlobalParams.EMAIL_RSPN;
    // Counted afresh on each pass: after 5 letters with 2 refused, the list holds 2 rows and the
    // retry runs over those 2 only.
    const int total = ListView2->topLevelItemCount();
    for (int i = 0; i < total; ++i) {
        QTreeWidgetItem *row = ListView2->topLevelItem(i);
        const QTreeWidgetItem *noeud = MailGeneriqueNoeud(row);
        const QString adresse = row->text(2).trimmed();
        const QByteArray rtf = noeud ? MailGeneriqueDocument(noeud) : QByteArray();
        if (!adresse.isEmpty() && !rtf.isEmpty()) {
            TPieceJointeMail piece;
            // The route is optional. Without Prepare the piece stays empty, so the window's
            // subject and the item's own RTF are used and no file is attached.
            if (m_route.Prepare)
                piece = m_route.Prepare(noeud);
            const QString sujetLettre = piece.sujet.isEmpty() ? sujet : piece.sujet;
            const QByteArray corpsRtf = piece.corpsRtf.isEmpty() ? rtf : piece.corpsRtf;
            QString erreur = piece.erreur;
            // An error from Prepare skips the sending but not what follows, so the row is marked
            // refused and Termine is still told.
            if (erreur.isEmpty()) {
                ReadRtf(corpsRtf, *richTexte->document());
                const QString texte = richTexte->toPlainText();
                const TCorpsMail corps = MailBody(library, corpsRtf, texte);
                const QString fichier = piece.fichier;
                // Everything is captured by copy, so the background call touches neither the
                // widgets nor the row. The loop needs its result before it can mark the row.
                erreur = RunInBackground<QString>(this, std::function<QString()>([=] {
                                                      return SendMailViaComm(library, smtp, sujetLettre, nomExpediteur,
                                                                             expediteur, adresse, QString(), corps.texte,
                                                                             corps.html, fichier);
                                                  }));
            }
            // Written on success as well: the empty text wipes the error left by an earlier pass.
            row->setText(3, erreur);
            SetMailRowState(row, erreur.isEmpty() ? kMailEnvoye : kMailRefuse);
            if (!erreur.isEmpty())
                m_erreurs = true;
            if (m_route.Termine)
                m_route.Termine(noeud, piece, erreur);
            ListView2->scrollToItem(row);
        }
        Progression(i + 1, total);
        // A click on "Annuler" waited while the window was busy.
        QCoreApplication::processEvents();
        // Checked between two letters only, so a letter being sent is finished first. A confirmed
        // stop clears m_enCours, which lets the next click on "Annuler" close the window; a
        // refused one clears the flag and the loop goes on.
        if (m_annuler) {
            if (AskConfirmation(QStringLiteral("Confirmez-vous l'annulation de l'opération ?"))) {
                m_enCours = false;
                return;
            }
            m_annuler = false;
        }
    }
    m_enCours = false;

    lblPourcentage->setText(QStringLiteral("100%"));
    if (m_erreurs) {
        PanErreur->show();
        lblStatutEnvoi->setText(
            QStringLiteral("Votre courriel n'a pas été envoyé chez les responsables des élèves suivants :"));
        MailGeneriqueCouleur(lblStatutEnvoi, Qt::red);
        btnEnvoi->setText(QStringLiteral("Réessayer"));
        ListView2->header()->setVisible(true);
        ListView2->setColumnHidden(3, false);
        ListView2->setColumnWidth(3, 500);
        // Goes backwards because removing a row shifts the ones after it. takeTopLevelItem gives
        // up ownership, hence the delete.
        for (int i = ListView2->topLevelItemCount() - 1; i >= 0; --i)
            if (MailRowState(ListView2->topLevelItem(i)) == kMailEnvoye)
                delete ListView2->takeTopLevelItem(i);
        if (ListView2->topLevelItemCount() > 0)
            ListView2->scrollToItem(ListView2->topLevelItem(0));
        btnEnvoi->setEnabled(true);
    } else {
        // With nothing left to retry the send button goes away, and "Annuler", which closes the
        // window once no pass is running, becomes "Fermer".
        btnEnvoi->hide();
        btnAnnuler->setText(QStringLiteral("Fermer"));
        const int n = ListView2->topLevelItemCount();
        if (n == 1)
            lblStatutEnvoi->setText(QStringLiteral("Votre document a été envoyé aux responsables de l'élève suivant :"));
        else if (n > 1)
            lblStatutEnvoi->setText(
                QStringLiteral("Votre documents a été envoyé aux responsables des élèves suivants (%1 destinataires) :")
                    .arg(n));
        else
            lblStatutEnvoi->clear();
    }
}

void TFrmEnvoiMailGenerique::Annuler()
{
    if (m_enCours) {
        m_annuler = true;
        return;
    }
    // No pass is running here, so the window can close at once.
    m_annuler = true;
    reject();
}

void TFrmEnvoiMailGenerique::PrintErrorReport()
{
    // Built from the rows now in the list, which after a pass with refusals no longer include the
    // sent ones.
    const auto rapport = CreeRapportErreursMail(ListView2, QString());
    rapport->rapport->ShowReport();
}
