/*
 * Builds the preview of a reminder letter as a report. The band and view helpers take millimetres
 * and convert them through AcMm; ModeleApercuCourrier puts the bands on one page and writes the
 * template out as bytes; ApercuCourrier makes a report from such bytes and adds the letter as RTF
 * and the values as variables of one node. The caller puts the bands together, so the template has
 * to be complete before ApercuCourrier is called.
 */
#include "documents/ui/ApercuCourrier.h"

#include "documents/ReportFields.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "platform/rtf/RtfWriter.h"

#include <QTextDocument>

namespace {

double AcMm(double mm)
{
    return mm * kReportUnitsPerMm;
}

class TApercuCourrier : public TRapport2
{
public:
    TApercuCourrier(const QByteArray &modele, TSalutationCourrier salutation)
        : TRapport2(QStringLiteral("Document de rappel"), modele), m_salutation(salutation)
    {
    }

protected:
    // The base class goes first, then views whose name starts with "Coordonnee" get a second
    // treatment: they show only if the current item's COORDONNEE is exactly "1". The salutation is
    // chosen from Sexe and IsMajeur; without a salutation function the text stays as the base
    // class left it.
    void EnterRect(TReportView &view) override
    {
        TRapport2::EnterRect(view);
        if (!view.name.startsWith(QLatin1String("Coordonnee")))
            return;
        const QStringList champs = ReportItemFields(CurrentItem());
        view.visible = ReportFieldValue(champs, QStringLiteral("COORDONNEE")) == QLatin1String("1");
        // The band's script of the original put the addressee's salutation.
        if (m_salutation)
            view.text.replace(QStringLiteral("[MyMonsieurOuMadame]"),
                              m_salutation(ReportFieldValue(champs, QStringLiteral("Sexe")),
                                           ReportFieldValue(champs, QStringLiteral("IsMajeur"))));
    }

private:
    TSalutationCourrier m_salutation;
};

} // namespace

TReportView MemoApercuCourrier(const QString &name, double x, double y, double width, double height,
                               const QString &text, int size, bool bold, Qt::Alignment align)
{
    TReportView v;
    v.kind = TViewKind::Memo;
    v.name = name;
    v.rect = QRectF(AcMm(x), AcMm(y), AcMm(width), AcMm(height));
    v.text = text;
    v.font.setPointSize(size);
    v.font.setBold(bold);
    // AlignTop is added to the given alignment, so callers pass only the horizontal part.
    v.alignment = align | Qt::AlignTop;
    return v;
}

TReportBand BandeEnTeteEcole(double hauteur)
{
    TReportBand tete;
    tete.kind = TBandKind::PageHeader;
    tete.name = QStringLiteral("EnTete");
    tete.height = AcMm(hauteur);
    TReportView logo;
    logo.kind = TViewKind::Picture;
    logo.name = QStringLiteral("MyLogo");
    // The texts begin at 30 mm to clear this 25 mm logo, and 30 + 150 reaches the 180 mm width of
    // the letter text. The last row ends at 21 + 6 = 27 mm.
    logo.rect = QRectF(0, 0, AcMm(25), AcMm(25));
    tete.views.append(logo);
    tete.views.append(MemoApercuCourrier(QStringLiteral("NomEcole"), 30, 0, 150, 8,
                                         QStringLiteral("[NomEcole]"), 14, true));
    tete.views.append(
        MemoApercuCourrier(QStringLiteral("AdresseEcole"), 30, 9, 150, 6, QStringLiteral("[AdresseEcole]")));
    tete.views.append(MemoApercuCourrier(QStringLiteral("LocaliteEcole"), 30, 15, 150, 6,
                                         QStringLiteral("[CPEcole] [LocaliteEcole]")));
    tete.views.append(MemoApercuCourrier(QStringLiteral("TelephoneEcole"), 30, 21, 150, 6,
                                         QStringLiteral("Tél. : [TelephoneEcole]")));
    return tete;
}

// Returns the band without views; the caller appends them before the band goes into the template.
TReportBand BandeCourrier(double hauteur)
{
    TReportBand corps;
    corps.kind = TBandKind::MasterData;
    corps.name = QStringLiteral("MasterData1");
    corps.dataset = QStringLiteral("MasterDataSet");
    corps.height = AcMm(hauteur);
    return corps;
}

TReportView TexteApercuCourrier(double hauteur)
{
    TReportView texte;
    texte.kind = TViewKind::RichText;
    texte.name = QStringLiteral("MyRTF0");
    // Starts 40 mm below the top of its band, which leaves that room for views placed above the
    // letter.
    texte.rect = QRectF(0, AcMm(40), AcMm(180), AcMm(hauteur));
    texte.stretch = true;
    return texte;
}

QByteArray ModeleApercuCourrier(const QList<TReportBand> &bandes)
{
    TReportTemplate t;
    t.name = QStringLiteral("Document de rappel");
    t.title = t.name;
    TReportPageTemplate page;
    page.margins = QMarginsF(AcMm(15), AcMm(12), AcMm(15), AcMm(12));
    page.bands = bandes;
    t.pages.append(page);
    return WriteReportTemplate(t);
}

// The report returned belongs to the caller. It keeps salutation and calls it later from
// EnterRect, so whatever that function relies on has to live as long as the report.
std::unique_ptr<TRapport2> ApercuCourrier(const QByteArray &modele, const QTextDocument &texte,
                                          const QString &noeud, const QList<QPair<QString, QString>> &valeurs,
                                          TSalutationCourrier salutation)
{
    auto rapport = std::make_unique<TApercuCourrier>(modele, salutation);
    rapport->AddRtfStream(WriteRtf(texte));
    TRapportNode *node = rapport->AddNode(nullptr, noeud);
    for (const auto &[name, value] : valeurs)
        node->SetVariable(name, value);
    return rapport;
}
