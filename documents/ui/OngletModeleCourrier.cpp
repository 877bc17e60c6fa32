/*
 * Shows one module's letter templates, lets the chosen one be edited, and saves or previews it;
 * what differs between modules comes from m_description. Choosing an entry loads its fields and
 * stored text through ChoixChange and Charge, and Enregistre writes the text back as RTF.
 * m_affiche ties the two together: Charge fills it with the template as read, and Enregistre hands
 * it over as the state the save expects to find. PrepareApercu works from the editor's current
 * text and leaves m_affiche alone.
 */
#include "documents/ui/OngletModeleCourrier.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ReportVariables.h"
#include "documents/ui/EditeurCourrier.h"
#include "documents/ui/TRapport.h"
#include "platform/DbError.h"
#include "platform/rtf/RtfWriter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Lets the VariablesApercu callback, which sees only a TReportVariables, write into a report. It
// keeps a reference, so it must not outlive that report.
class TOcVariablesRapport : public TReportVariables
{
public:
    explicit TOcVariablesRapport(TRapportBase &rapport) : m_rapport(rapport) {}
    void SetVariable(const QString &name, const QString &value) override
    {
        m_rapport.SetVariable(name, value);
    }

private:
    TRapportBase &m_rapport;
};

} // namespace

TOngletModeleCourrier::TOngletModeleCourrier(TDescriptionOngletCourrier description, QWidget *parent)
    : QWidget(parent), cmbChoix(new QComboBox(this)),
      cbAdresse(new QCheckBox(QStringLiteral("Imprimer l'adresse de l'élève"), this)),
      edCourrier(new TEditeurCourrier(this)), m_description(std::move(description))
{
    cmbChoix->setObjectName(QLatin1String(m_description.NomChoix));
    cbAdresse->setObjectName(QLatin1String(m_description.NomAdresse));
    if (m_description.NomEditeur)
        edCourrier->setObjectName(QLatin1String(m_description.NomEditeur));
    if (m_description.NomTexte)
        edCourrier->reDocument->setObjectName(QLatin1String(m_description.NomTexte));
    auto *haut = new QHBoxLayout;
    haut->addWidget(new QLabel(QStringLiteral("Choix du document de rappel:"), this));
    haut->addWidget(cmbChoix, 1);
    haut->addWidget(cbAdresse);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(haut);
    layout->addWidget(edCourrier, 1);
    // The activated signal comes from a user's choice only, so the setCurrentIndex call in Remplit
    // loads no template.
    connect(cmbChoix, &QComboBox::activated, this, [this] { ChoixChange(); });
}

TOngletModeleCourrier::~TOngletModeleCourrier() = default;

void TOngletModeleCourrier::Remplit(const QList<TModeleCourrier> &modeles)
{
    cmbChoix->clear();
    for (const TModeleCourrier &m : modeles)
        cmbChoix->addItem(QString::fromUtf8(m.Libelle), QString::fromLatin1(m.Code));
    cmbChoix->setCurrentIndex(0);
    edCourrier->SetChamps(m_description.Champs(cmbChoix->currentData().toString()));
}

void TOngletModeleCourrier::ChoixChange()
{
    edCourrier->SetChamps(m_description.Champs(cmbChoix->currentData().toString()));
    Charge();
    edCourrier->MajOutils();
}

void TOngletModeleCourrier::Charge()
{
    // Everything is emptied before the read: with no entry chosen, or when the read throws,
    // neither the former text nor its m_affiche is left behind.
    edCourrier->reDocument->clear();
    m_affiche = TContenuModeleCourrier();
    cbAdresse->setChecked(false);
    if (cmbChoix->currentIndex() < 0)
        return;
    m_affiche = LitModeleCourrier(*DataModule1->DBItm, cmbChoix->currentData().toString());
    edCourrier->ChargeTexte(m_affiche.Contenu,
                            QStringLiteral("Le modèle « %1 »").arg(cmbChoix->currentText()));
    cbAdresse->setChecked(m_affiche.Adresse);
}

void TOngletModeleCourrier::SetLectureSeule(bool lectureSeule)
{
    edCourrier->SetLectureSeule(lectureSeule);
    edCourrier->tbEdition->setEnabled(!lectureSeule);
    cbAdresse->setEnabled(!lectureSeule);
    // The chooser works only while reading; during editing, another choice would run Charge over
    // the unsaved text.
    cmbChoix->setEnabled(lectureSeule);
}

bool TOngletModeleCourrier::LectureSeule() const
{
    return edCourrier->LectureSeule();
}

void TOngletModeleCourrier::Annule()
{
    SetLectureSeule(true);
    Charge();
}

bool TOngletModeleCourrier::Enregistre()
{
    if (cmbChoix->currentIndex() < 0)
        return true;
    const QByteArray contenu = WriteRtf(*edCourrier->reDocument->document());
    try {
        EnregistreModeleCourrier(*DataModule1->DBItm, *m_description.Modeles,
                                 cmbChoix->currentData().toString(), m_affiche, contenu,
                                 cbAdresse->isChecked());
    } catch (const EDroitRefuse &) {
        ShowWarning(kRefusDroit);
        return false;
    } catch (const EDatabaseError &e) {
        // Only a row changed since it was read is handled here; other database errors go on to the
        // caller.
        if (e.Kind() != DbErrorKind::RowChanged)
            throw;
        // The editor keeps what the user typed; cancel shows the other text.
        ShowWarning(e.Message());
        return false;
    }
    // What was just written becomes the expected state, so a second save of the same template is
    // not taken for a conflict with the first.
    m_affiche = {true, contenu, cbAdresse->isChecked()};
    SetLectureSeule(true);
    return true;
}

std::unique_ptr<TRapport2> TOngletModeleCourrier::PrepareApercu() const
{
    // Read once, so that the sample values and the report's variables carry the same date, even
    // around midnight.
    const TDateTime today = Clock::Today();
    std::unique_ptr<TRapport2> rapport = ApercuCourrier(
        m_description.ModeleApercu(), *edCourrier->reDocument->document(), QStringLiteral("Lucie EXEMPLE"),
        m_description.ValeursApercu(cmbChoix->currentIndex(), cbAdresse->isChecked(), today),
        m_description.Salutation);
    TOcVariablesRapport variables(*rapport);
    m_description.VariablesApercu(variables, today);
    return rapport;
}
