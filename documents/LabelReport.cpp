/*
 * Prints sheets of labels from a label format and a list of pupils. The constructor builds a
 * template whose single band is one row of labels, then installs hooks that fill it while the
 * report runs. Each column gets the format's content with its codes renamed by column number, so a
 * name the engine asks for tells both the code and the column; ResolveLabelField turns that name
 * and the current record into a pupil and a value. The index of the last label placed links the
 * hooks: it decides at which record the next row starts.
 */
#include "documents/LabelReport.h"

#include "core/Database.h"
#include "core/base/DateRoutines.h"
#include "documents/CardModel.h"
#include "documents/Class_CodesDocuments.h"
#include "documents/Class_Etiquettes.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPainter.h"
#include "platform/rtf/RtfWriter.h"

#include <QTextCursor>
#include <QTextDocument>

namespace {
// Both the data set and the band that reads it take this name; they must stay equal for the band
// to find its records.
const QString kLabelDatasetName = QStringLiteral("frUserDataset1");

QString LabelExitText(TEleve &eleve)
{
    switch (eleve.GetTypeSortieAuto()) {
    case 0:
        return QStringLiteral("Sortie non autorisée");
    case 1:
        return QStringLiteral("Sortie autorisée");
    case 2:
        // Type 2 is the one exit type whose text depends on the database; without a connection it
        // prints as empty.
        if (!DataModule1 || !DataModule1->DBItm)
            return QString();
        return LoadCardPupilData(*DataModule1->DBItm, {eleve.ELEVE_ID}, false).front().exitCodes;
    default:
        return QString();
    }
}
} // namespace

QList<TLabelCode> LabelCodesOf(const TCodesDocuments &codes)
{
    // Identifiers and names are copied, so the list can outlive the catalogue.
    QList<TLabelCode> list;
    for (int i = 0; i < codes.Count(); ++i)
        list.append({codes.GetItem(i)->Id, codes.GetItem(i)->NomCode});
    return list;
}

QString LabelCodeValue(int id, TEleve &eleve, const TEcole *ecole)
{
    switch (id) {
    case kLabelNiveau:
        return QString::number(eleve.GetEtude().NIVEAU);
    case kLabelGrille:
        return eleve.GRILLE_CODE;
    case kLabelSexe:
        return eleve.GetInfo().SEXE_TYPE;
    case kLabelNom:
        return eleve.GetNomMajuscule();
    case kLabelPrenom:
        return eleve.PRENOM;
    case kLabelNomResponsable:
        return eleve.GetAdresse().NomDestinataire;
    case kLabelPrenomResponsable:
        return eleve.GetAdresse().PrenomDestinataire;
    case kLabelAdresse:
        return eleve.GetAdresseComplete();
    case kLabelCodePostal:
        return eleve.GetAdresse().CODE_POSTAL;
    case kLabelLocalite:
        return eleve.GetAdresse().LOCALITE;
    case kLabelDateNaissance:
        return FormatDateShort(eleve.NAISSANCE_DATE);
    case kLabelLieuNaissance:
        return eleve.GetInfo().LIEU_NAISSANCE;
    case kLabelPaysNaissance:
        return eleve.GetInfo().CODE_PAYS_NAIS;
    case kLabelAnneeScolaire:
        // The school year comes from `ecole`, not from the pupil, and is empty when no year is
        // given.
        return ecole ? ecole->GetLibelleAnneeScolaire() : QString();
    case kLabelClasse:
        return eleve.Classe ? eleve.Classe->GetLibelle() : QString();
    case kLabelSousClasse:
        return eleve.GetEtude().SOUS_CLASSE;
    case kLabelPaysResidence:
        return eleve.GetAdresse().LIBELLE_PAYS;
    case kLabelTypeSortie:
        return LabelExitText(eleve);
    case kLabelMatricule:
        return eleve.GetMatricule();
    case kLabelCodeClasse:
        return eleve.GetEtude().CLASSE_CODE;
    case kLabelMatriculeCle:
        return eleve.GetMatriculeCle();
    default:
        return QString();
    }
}

QString ResolveLabelField(const QString &name, int recNo, int across, const QList<TLabelCode> &codes,
                          const QList<TEleve *> &eleves, const TEcole *ecole)
{
    QString answer;
    // A name can end with more than one column number: with 12 columns "X12" fits column 12 for a
    // code "X" and column 2 for a code "X1". Hence every column is tried against the full name.
    for (int n = 1; n <= across; ++n) {
        const QString suffix = QString::number(n);
        if (!name.endsWith(suffix))
            continue;
        for (const TLabelCode &code : codes) {
            // Records count from 0. For a code "NOM", the name "NOM2" at record 3 means index 2 +
            // 3 - 1 = 4, so at least five pupils are needed; with four, 2 + 3 > 4 skips it.
            if (code.Nom + suffix != name || n + recNo > eleves.size())
                continue;
            TEleve *eleve = eleves[n + recNo - 1];
            if (!eleve)
                continue;
            const QString value = LabelCodeValue(code.Id, *eleve, ecole);
            if (!value.isEmpty())
                answer = value;
        }
    }
    return answer.isEmpty() ? QStringLiteral(" ") : answer;
}

QByteArray RenameLabelCodes(const QByteArray &content, const QList<TLabelCode> &codes, int column)
{
    if (content.isEmpty())
        return content;
    const QString suffix = QString::number(column);
    // Content is told apart by its RTF signature. In both branches the brackets belong to the
    // searched text, so renaming "[NOM]" leaves "[NOMBRE]" alone.
    if (!content.startsWith("{\\rtf")) {
        QString text = QString::fromUtf8(content);
        for (const TLabelCode &code : codes)
            text.replace(QLatin1Char('[') + code.Nom + QLatin1Char(']'),
                         QLatin1Char('[') + code.Nom + suffix + QLatin1Char(']'));
        return text.toUtf8();
    }
    QTextDocument document;
    // RTF that cannot be loaded is passed on unchanged.
    if (!LoadRichText(content, document))
        return content;
    bool renamed = false;
    for (const TLabelCode &code : codes) {
        const QString from = QLatin1Char('[') + code.Nom + QLatin1Char(']');
        const QString to = QLatin1Char('[') + code.Nom + suffix + QLatin1Char(']');
        // A fresh cursor makes each code's search start at the top of the document.
        QTextCursor cursor(&document);
        while (true) {
            cursor = document.find(from, cursor, QTextDocument::FindCaseSensitively);
            if (cursor.isNull())
                break;
            // This replaces the found selection and leaves the cursor after the new text, where
            // the next search goes on.
            cursor.insertText(to);
            renamed = true;
        }
    }
    // With nothing renamed the original bytes are returned, which spares the content a pass
    // through the RTF writer.
    return renamed ? WriteRtf(document) : content;
}

QList<TEleve *> LabelPreviewPupils(const TEcole &ecole, int count)
{
    QList<TEleve *> eleves;
    // Both loops test `count`, so the list can stop in the middle of a class. Null entries are
    // skipped and do not count.
    for (int c = 0; c < ecole.NbClasses() && eleves.size() < count; ++c) {
        const TClasse *classe = ecole.GetClasse(c);
        for (int i = 0; i < classe->NbEleves() && eleves.size() < count; ++i)
            if (TEleve *eleve = classe->GetEleve(i))
                eleves << eleve;
    }
    return eleves;
}

QList<TEleve *> LabelChoicePupils(const TEcole &ecole, const QStringList &studentIds,
                                  const QStringList &classKeys, QList<TClasse *> *classes)
{
    QList<TEleve *> eleves;
    for (const QString &id : studentIds) {
        bool ok = false;
        const int eleveId = id.toInt(&ok);
        // Text that is not a number is treated like an unknown identifier.
        if (TEleve *eleve = ok ? ecole.GetEleveById(eleveId) : nullptr)
            eleves << eleve;
    }
    for (const QString &key : classKeys) {
        TClasse *classe = ecole.GetClasseByKey(key);
        if (!classe)
            continue;
        // Nothing removes duplicates: a pupil chosen by identifier whose class is also chosen is
        // listed twice and gets two labels.
        for (int i = 0; i < classe->NbEleves(); ++i)
            if (TEleve *eleve = classe->GetEleve(i); eleve && !eleve->FlgSortie)
                eleves << eleve;
        // A class is reported even when all its pupils have left.
        if (classes)
            classes->append(classe);
    }
    return eleves;
}

TLabelPageMargins LabelPageMargins(const TEtiquette &format)
{
    TLabelPageMargins margins;
    margins.Left = ReportUnitsFromMm(format.MargeLaterale);
    // PageDefault records that the format asked for the page's own margins, which the numbers
    // alone would not show.
    if (format.MargeSuperieure == 0) {
        margins.PageDefault = true;
        margins.Top = kLabelPageOwnMargin;
        margins.Bottom = kLabelPageOwnMargin;
    } else {
        margins.Top = ReportUnitsFromMm(format.MargeSuperieure);
        margins.Bottom = 0;
    }
    return margins;
}

int LabelDiagnosticColour(int column, int recNo)
{
    // The additions go to the low byte, red: column 3 at record 2 adds 30 + 6 = 36, taking red
    // from 170 to 206. A sum above 85 would carry into the green byte.
    return 170 + 170 * 65536 + 10 * column + column * recNo;
}

TLabelReport::TLabelReport(const TEtiquette &format, QList<TEleve *> eleves, QList<TLabelCode> codes,
                           const TEcole *ecole, bool withFrames, bool diagnostic)
    : m_report(std::make_unique<TReport>(QStringLiteral("Etiquettes"))), m_eleves(std::move(eleves)),
      m_codes(std::move(codes)), m_ecole(ecole), m_across(format.TotEtiqHorizontal), m_diagnostic(diagnostic)
{
    m_dataset = &m_report->AddDataset(kLabelDatasetName);
    m_dataset->SetRecordCount(int(m_eleves.size()));
    m_content = diagnostic ? QByteArray() : format.GetContenu();
    // One slot more than the columns, so that column numbers from 1 index the lists directly; slot
    // 0 is not used by the labels.
    m_renamed.resize(std::max(0, m_across) + 1);
    m_renamedReady.fill(false, std::max(0, m_across) + 1);

    TReportTemplate reportTemplate;
    reportTemplate.name = QStringLiteral("Etiquettes");
    reportTemplate.title =
        format.Nom.trimmed().isEmpty() ? QStringLiteral("Etiquettes") : format.Nom.trimmed();
    TReportPageTemplate page;
    page.margins = LabelPageMargins(format).Engine();

    TReportBand band;
    band.kind = TBandKind::MasterData;
    band.name = QStringLiteral("MasterData1");
    band.dataset = kLabelDatasetName;
    // The band is as high as the vertical pitch, not the label, so the gap between rows is part of
    // it.
    band.height = ReportUnitsFromMm(format.PasVertical);

    const double width = ReportUnitsFromMm(format.Largeur);
    const double height = ReportUnitsFromMm(format.Hauteur);
    const double pitch = ReportUnitsFromMm(format.PasHorizontal);
    const double innerSide = ReportUnitsFromMm(format.MargeIntLaterale);
    const double innerTop = ReportUnitsFromMm(format.MargeIntSuperieur);
    // Views are placed from the page's left margin and the band's top.
    double frameX = 0;
    // Frames and texts advance separately by the same pitch. With a width of 60, an inner side
    // margin of 5 and a pitch of 65 mm, the texts are 50 wide and start at 5, 70 and 135.
    double textX = innerSide;
    for (int n = 1; n <= m_across; ++n) {
        if (withFrames || diagnostic) {
            TReportView frame;
            frame.kind = TViewKind::Memo;
            frame.name = QStringLiteral("Cadre%1").arg(n);
            frame.rect = QRectF(frameX, 0, width, height);
            frame.frame.left = frame.frame.top = frame.frame.right = frame.frame.bottom = true;
            band.views.append(frame);
            frameX = frame.rect.left() + pitch;
        }
        TReportView text;
        text.kind = TViewKind::RichText;
        // OnEnterRect reads the column back from this name, so it must stay a plain number.
        text.name = QString::number(n);
        text.rect = QRectF(textX, innerTop, width - 2 * innerSide, height - 2 * innerTop);
        if (diagnostic)
            text.fill = CardColour(LabelDiagnosticColour(n, m_dataset->RecNo()));
        band.views.append(text);
        textX = text.rect.left() + pitch;
    }
    page.bands.append(band);
    reportTemplate.pages.append(page);
    m_report->SetTemplate(std::move(reportTemplate));

    // The hooks capture `this`, so the object must stay where it is while its report is in use.
    // This one runs per view and gives the rich text its column's content, or none past the last
    // pupil. The index is stored even for a blank label, so that a row counts all its columns.
    m_report->OnEnterRect = [this](TReportView &view) {
        if (view.kind != TViewKind::RichText)
            return;
        bool ok = false;
        const int n = view.name.toInt(&ok);
        if (!ok)
            return;
        const int index = n + m_dataset->RecNo() - 1;
        m_lastIndex = index;
        view.richText = index >= m_eleves.size() ? QByteArray() : ContentFor(n);
    };
    m_report->OnGetValue = [this](const QString &name, TReportValue &value) {
        value.Set(ResolveLabelField(name, m_dataset->RecNo(), m_across, m_codes, m_eleves, m_ecole));
    };
    // A new pass has placed nothing yet; an index kept from an earlier pass would be stale.
    m_dataset->OnFirst = [this] { m_lastIndex = -1; };
    // The next row starts with the pupil after the last label placed.
    m_dataset->OnNext = [this] {
        // The loop below calls Next on the same data set; the flag makes a nested call of this
        // hook return at once.
        if (m_advancing)
            return;
        m_advancing = true;
        // With three columns, the row at record 0 places indexes 0 to 2, so the data set is moved
        // on to record 3. Without this the next row would start at pupil 1 and repeat labels.
        while (m_dataset->RecNo() <= m_lastIndex)
            m_dataset->Next();
        m_advancing = false;
    };
}

// Defined here because the header only declares TReport, and unique_ptr needs the full type to
// delete it.
TLabelReport::~TLabelReport() = default;

const QByteArray &TLabelReport::ContentFor(int column)
{
    if (column < 0 || column >= m_renamed.size())
        return m_content;
    // The renamed text depends on the column alone, so it is made once and reused for every row. A
    // separate flag marks it as made, since an empty text is a valid result.
    if (!m_renamedReady[column]) {
        m_renamed[column] = RenameLabelCodes(m_content, m_codes, column);
        m_renamedReady[column] = true;
    }
    return m_renamed[column];
}

std::unique_ptr<TLabelReport> BuildLabelReport(const TEtiquette &format, const QList<TEleve *> &eleves,
                                               const QList<TLabelCode> &codes, const TEcole *ecole,
                                               bool withFrames, bool diagnostic)
{
    // The lists are copied, but the pupils and `ecole` are held as plain pointers and must outlive
    // the printing.
    return std::make_unique<TLabelReport>(format, eleves, codes, ecole, withFrames, diagnostic);
}
