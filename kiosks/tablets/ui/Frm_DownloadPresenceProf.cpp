/*
 * Fetches teachers' presences through an installed hook and lists the result in a table. Two
 * routes, the event posted when the window shows and the file button, meet in Integre, which picks
 * the hook function, passes its progress reports to a small window and keeps the returned lines.
 * The rows are built from those lines, then given an icon according to a hidden status column.
 * Init has to run before the window is shown, since it supplies the school and the mode that
 * decide whether showing starts anything.
 */
#include "kiosks/tablets/ui/Frm_DownloadPresenceProf.h"

#include "core/base/Messages.h"
#include "core/ui/ListRoutines.h"
#include "kiosks/tablets/PresencesProf.h"
#include "shell/Frm_InProgress.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

TFrmDownloadPresenceProf::TFrmDownloadPresenceProf(QWidget *parent)
    : QWidget(parent), lblTitre(new QLabel(this)), lblDetail(new QLabel(this)),
      btnOpenXML(new QPushButton(QStringLiteral("Ouvrir le fichier XML"), this)), lvPresences(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("FrmDownloadPresenceProf"));
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    lblDetail->setObjectName(QStringLiteral("lblDetail"));
    btnOpenXML->setObjectName(QStringLiteral("btnOpenXML"));
    lvPresences->setObjectName(QStringLiteral("lvPresences"));
    lblTitre->setText(QStringLiteral("Téléchargement des présences des professeurs"));
    QFont f = lblTitre->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    lblTitre->setFont(f);
    lblDetail->setText(QStringLiteral("Détail des présences téléchargées et intégrées dans les absences :"));
    btnOpenXML->hide();
    // The lambda drops the clicked flag, so the default empty name applies and the file dialog
    // opens.
    connect(btnOpenXML, &QPushButton::clicked, this, [this] { btnOpenXMLClick(); });

    lvPresences->setRootIsDecorated(false);
    lvPresences->setHeaderLabels({QStringLiteral("Date"), QStringLiteral("Période"), QStringLiteral("Nom du professeur"),
                                  QStringLiteral("Classe"), QStringLiteral("Nom de l'élève"), QStringLiteral("Relevé"),
                                  QStringLiteral("Statut")});
    // Widths for columns 0 to 5. The seventh, Statut, is hidden below and needs none, but
    // MarkStatus still reads its text.
    const int largeurs[] = {160, 70, 200, 150, 200, 100};
    for (int c = 0; c < 6; ++c)
        lvPresences->setColumnWidth(c, largeurs[c]);
    lvPresences->setColumnHidden(6, true);

    auto *col = new QVBoxLayout(this);
    col->addWidget(lblTitre);
    col->addWidget(lblDetail);
    col->addWidget(btnOpenXML, 0, Qt::AlignLeft);
    col->addWidget(lvPresences, 1);
}

TFrmDownloadPresenceProf::~TFrmDownloadPresenceProf() = default;

void TFrmDownloadPresenceProf::Init(TEcole *ecole, bool manuel)
{
    m_ecole = ecole;
    m_manuel = manuel;
    m_lignes.clear();
    btnOpenXML->setVisible(manuel);
}

void TFrmDownloadPresenceProf::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once, after the window has appeared.
    if (m_manuel || m_lance || !m_ecole)
        return;
    // Set before posting, so hiding and showing the window again queues no second download. A show
    // without a school returns above and leaves it false, so a later show can still start one.
    m_lance = true;
    // The event queue takes ownership of the event, hence no delete.
    QCoreApplication::postEvent(this, new TWindowMessage(MSG_CHARGEMENT_DIFFERE));
}

void TFrmDownloadPresenceProf::customEvent(QEvent *event)
{
    if (int(event->type()) != int(MSG_CHARGEMENT_DIFFERE))
        return QWidget::customEvent(event);
    // Lets pending paints through, so the window is drawn before the hook call occupies this
    // thread.
    QApplication::processEvents();
    Button1Click();
}

bool TFrmDownloadPresenceProf::Button1Click()
{
    return Integre(QString());
}

bool TFrmDownloadPresenceProf::btnOpenXMLClick(const QString &fichier)
{
    QString choisi = fichier;
    if (choisi.isEmpty())
        choisi = QFileDialog::getOpenFileName(this, QStringLiteral("Fichier des présences"), QString(),
                                              QStringLiteral("Fichiers XML (*.xml);;Tous les fichiers (*)"));
    // A cancelled dialog gives an empty name. It must stop here, because Integre takes an empty
    // name as a request to download.
    if (choisi.isEmpty())
        return false;
    return Integre(choisi);
}

// An empty name means download, any other the integration of that file.
bool TFrmDownloadPresenceProf::Integre(const QString &fichier)
{
    const TPresencesProfHook &hook = PresencesProfHook();
    const bool manuel = !fichier.isEmpty();
    if ((manuel && !hook.IntegreFichier) || (!manuel && !hook.Telecharge)) {
        ShowWarning(kMessagePresencesProfIndisponible);
        return false;
    }
    // Filled by the hook but kept local, so a failure leaves m_lignes and the list as they were.
    QStringList lignes;
    bool ok = false;
    const TProgressionPresencesProf progres = [this](int p, int m, const QString &t1, const QString &t2) {
        DownloadProgress(p, m, t1, t2);
    };
    try {
        ok = manuel ? hook.IntegreFichier(m_ecole, fichier, progres, lignes) : hook.Telecharge(m_ecole, progres, lignes);
    } catch (...) {
        // The progress window must not outlive the call; the exception itself still goes on to the
        // caller.
        m_progres.reset();
        throw;
    }
    m_progres.reset();
    if (!ok) {
        // The manual mode's integration tells its own errors.
        if (!manuel)
            ShowError(kMessagePresencesProfErreur);
        return false;
    }
    m_lignes = lignes;
    ClearListView(lvPresences);
    if (lignes.isEmpty()) {
        // A message row with text in column 0 only; having no status, it skips MarkStatus.
        lvPresences->addTopLevelItem(new QTreeWidgetItem(QStringList{kAucunePresenceEncodee}));
        return true;
    }
    QStringList normalisees;
    // Each line is split into fields and rejoined with the one separator that the list filler is
    // given.
    for (const QString &l : std::as_const(lignes))
        normalisees << ChampsPresenceProf(l).join(QLatin1Char('|'));
    FillListViewFromList(normalisees, lvPresences, QLatin1Char('|'));
    MarkStatus();
    return true;
}

// Turns the status text of column 6 into an icon in column 0; a row with any other status gets
// none.
void TFrmDownloadPresenceProf::MarkStatus()
{
    const QIcon connu = style()->standardIcon(QStyle::SP_DialogApplyButton);
    const QIcon inconnu = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (int i = 0; i < lvPresences->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lvPresences->topLevelItem(i);
        const QString statut = item->text(6);
        if (statut == kStatutPresenceConnu)
            item->setIcon(0, connu);
        else if (statut == kStatutPresenceInconnu)
            item->setIcon(0, inconnu);
    }
}

void TFrmDownloadPresenceProf::DownloadProgress(int position, int maximum, const QString &texte1,
                                                const QString &texte2)
{
    // Created at the first report, so a hook that reports nothing shows no window.
    if (!m_progres) {
        m_progres = std::make_unique<TFrmInProgress>();
        m_progres->SetTitle(QStringLiteral("Téléchargement des présences"), QStringLiteral("Veuillez patienter..."));
        m_progres->show();
    }
    m_progres->SetTexts(texte1, texte2);
    m_progres->SetProgress(position, maximum);
    QApplication::processEvents();
    // Tested after processEvents, so that a click on cancel has been handled. A report of 50 out
    // of 50 closes the window, as does 0 out of 0.
    if (position >= maximum || m_progres->Cancelled())
        m_progres.reset();
}
