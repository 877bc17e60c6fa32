/*
 * Merges a Word model with the data of chosen pupils and hands the resulting .docx to the desktop
 * or to a printer. Both public merge calls end in Run and differ mainly in the field list they
 * pass: the object's own FFields, or a copy prepared for one pupil. Run keeps its files in a
 * temporary folder of its own, adds one copy of the model per entry, delivers the result and then
 * records it on the pupils if the model asks for that. It needs a school year, set by SetEcole or
 * taken from the pupil. The opener and printer handlers are shared by all objects.
 */
#include "documents/ui/WordMergeRun.h"

#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Folders.h"
#include "core/base/Messages.h"
#include "core/base/SafeFileName.h"
#include "core/base/TextRoutines.h"
#include "documents/Class_ModelesDocuments.h"
#include "documents/PupilMergeFields.h"
#include "documents/WordMerge.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/office/DocxPackage.h"
#include "platform/office/OfficeConverter.h"
#include "shell/Frm_InProgress.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace {

TWordMergeRun::TResultHandler &MergeRunOpener()
{
    // A function-local static is built on the first call and lives as long as the program. The
    // reference returned lets the setter replace it, and an empty handler tests false, which is
    // how Run knows to take its default route.
    static TWordMergeRun::TResultHandler opener;
    return opener;
}

TWordMergeRun::TResultHandler &MergeRunPrinter()
{
    static TWordMergeRun::TResultHandler printer;
    return printer;
}

QString MergeRunErrorText(const QString &text)
{
    return QStringLiteral(
               "Une erreur est survenue durant la génération du document Word.\r\nMessage d'erreur : ") +
           text + QStringLiteral("\r\nVeuillez signaler cette erreur à votre support technique.");
}

// The title, typed by anybody, as a file name inside the run's folder.
QString MergeRunFileName(const QString &title)
{
    const QString name = SafeFileName(title.trimmed());
    // Without this fallback an empty name would make the result a file called just ".docx".
    return name.isEmpty() ? QStringLiteral("Document") : name;
}

bool MergeRunWrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure, and flush pushes the buffered bytes out now: a full disk
    // is then reported here and not lost when the file object closes.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
           file.flush();
}

// The PDF's pages drawn one after the other on the printer the user chose,
// each scaled to the printable page.
bool MergeRunPrintPdf(const QString &pdfPath, QWidget *owner)
{
    QPdfDocument pdf;
    // A PDF without pages is refused like an unreadable one, since the dialog below needs a range
    // that starts at 1 and ends at the page count.
    if (pdf.load(pdfPath) != QPdfDocument::Error::None || pdf.pageCount() == 0) {
        ShowError(QStringLiteral("Le document à imprimer ne peut pas être lu."));
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QFileInfo(pdfPath).completeBaseName());
    printer.setFromTo(1, pdf.pageCount());
    QPrintDialog dialog(&printer, owner);
    dialog.setMinMax(1, pdf.pageCount());
    // Cancelling gives no message; Run then sees the document as not delivered and records
    // nothing.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    int first = 1;
    int last = pdf.pageCount();
    // The page numbers count only if the user chose a range, and are held within the document: 3
    // to 99 in a PDF of 10 pages prints 3 to 10.
    if (printer.printRange() == QPrinter::PageRange) {
        first = std::max(1, printer.fromPage());
        last = std::min(pdf.pageCount(), printer.toPage());
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int page = first; page <= last; ++page) {
        // The painter already starts on a fresh page, so a new one is asked for only between
        // pages; otherwise the print would begin with a blank sheet.
        if (page > first)
            printer.newPage();
        const QRect target = painter.viewport();
        const QSizeF points = pdf.pagePointSize(page - 1);
        // The smaller ratio keeps the whole page visible and its proportions intact. A page of 595
        // x 842 points on a viewport of 4760 x 7000 gives 8 and about 8.31, so it is drawn at 8,
        // as 4760 x 6736. Page numbers are 1-based here, hence the page - 1 for QPdfDocument.
        const qreal scale = std::min(target.width() / points.width(), target.height() / points.height());
        const QSize size = (points * scale).toSize();
        const QImage image = pdf.render(page - 1, size);
        // Spare width is split evenly on both sides; spare height stays at the bottom.
        painter.drawImage(QPoint(target.x() + (target.width() - size.width()) / 2, target.y()), image);
    }
    return painter.end();
}

// The merge's progress window, one per run, freed with it.
class MergeRunProgress
{
public:
    MergeRunProgress(QWidget *owner, bool show)
    {
        // Without a window Step answers true each time, so a silent run cannot be cancelled and
        // its callers need no special case.
        if (!show)
            return;
        m_window = std::make_unique<TFrmInProgress>(owner);
        m_window->SetTitle(QStringLiteral("Impression de documents personnalisés"),
                           QStringLiteral("Création des documents en cours..."));
        m_window->show();
    }
    // False when the user has cancelled.
    bool Step(int position, int maximum, const QString &text1, const QString &text2)
    {
        if (!m_window)
            return true;
        m_window->SetTexts(text1, text2);
        m_window->SetProgress(position, maximum);
        return !m_window->Cancelled();
    }
    // May be called again after the window is gone, which the catch block of Run relies on.
    void Close() { m_window.reset(); }

private:
    std::unique_ptr<TFrmInProgress> m_window;
};

} // namespace

TWordMergeRun::TWordMergeRun(QWidget *owner) : Owner(owner), FFields(NewMergeFields()) {}

TWordMergeRun::~TWordMergeRun() = default;

void TWordMergeRun::SetEcole(TEcole *ecole)
{
    FEcole = ecole;
}

TEcole *TWordMergeRun::Ecole() const
{
    return FEcole;
}

const QStringList &TWordMergeRun::Fields() const
{
    return FFields;
}

void TWordMergeRun::SetResultOpener(TResultHandler opener)
{
    MergeRunOpener() = std::move(opener);
}

void TWordMergeRun::SetResultPrinter(TResultHandler printer)
{
    MergeRunPrinter() = std::move(printer);
}

bool TWordMergeRun::GenerateWordDocument(TModeleDocument *model, const QStringList &pupilIds,
                                         bool showProgress, bool openInWord, const QStringList *extraValues)
{
    // FFields goes in by reference, so what the merge fills in stays readable through Fields()
    // afterwards.
    return Run(model, pupilIds, showProgress, openInWord, extraValues, FFields);
}

bool TWordMergeRun::GenerateForPupil(TModeleDocument *model, TEleve *pupil, const QStringList &values,
                                     bool openInWord)
{
    if (!model || !pupil)
        return false;
    // The pupil's year is taken only when none was set, and it then stays for later merges of this
    // object.
    if (!FEcole)
        FEcole = pupil->Ecole;
    // The caller's values go into a copy: the window's list stays whole for
    // its next merges.
    QStringList fields = FFields;
    if (!values.isEmpty())
        for (const QString &name : ChampsFusion()) {
            // A known placeholder that the caller leaves out or leaves empty is taken off the
            // copy, and one with a value is set. Names that ChampsFusion does not list are
            // ignored, and an empty values list leaves the copy as it was.
            const int line = MergeFieldIndex(values, name);
            const QString value = line < 0 ? QString() : MergeFieldValue(values.at(line));
            if (value.isEmpty())
                RemoveMergeField(fields, name);
            else
                SetFieldValue(fields, name, value);
        }
    return Run(model, {QString::number(pupil->ELEVE_ID)}, true, openInWord, nullptr, fields);
}

// True only when the result was delivered. Once the folder exists, each early return closes the
// progress window and removes the folder, so a new exit must do the same.
bool TWordMergeRun::Run(TModeleDocument *model, const QStringList &pupilIds, bool showProgress,
                        bool openInWord, const QStringList *extraValues, QStringList &fields)
{
    if (!model)
        return false;
    if (pupilIds.isEmpty() || !FEcole) {
        ShowInfo(QStringLiteral("Il n'y a aucune information à imprimer"));
        return false;
    }
    MergeRunProgress progress(Owner, showProgress);
    const int count = static_cast<int>(pupilIds.size());
    // The answer of Step is used only in the pupil loop, so a cancellation takes effect there.
    progress.Step(0, count, QStringLiteral("Chargement du document type"), model->Libelle);

    // The run's own folder, private to the user; the working copies go at
    // the end, the result stays while it is open.
    const QString name = MergeRunFileName(model->Libelle);
    const QByteArray layout = model->GetLayout();
    const bool oldWord = LooksLikeOleCompound(layout);
    QTemporaryDir dir(GetTempFolder() + QStringLiteral("/QuioModele%1-XXXXXX").arg(model->Id));
    // The application that opens the result still reads it after this function has returned, so
    // the folder must not go with the object. The two lambdas below do the removal instead.
    dir.setAutoRemove(false);
    const QString folder = dir.path();
    const QString resultPath = folder + QLatin1Char('/') + name + QStringLiteral(".docx");
    const QString modelPath =
        folder + QLatin1Char('/') + name + QStringLiteral("~Modele") + (oldWord ? ".doc" : ".docx");
    const QString workPath = folder + QLatin1Char('/') + name + QStringLiteral("~Temp.docx");
    // The test matters: an invalid QTemporaryDir has an empty path, and QDir takes an empty path
    // as the current directory, which would then be deleted.
    const auto removeAll = [&] {
        if (dir.isValid())
            QDir(folder).removeRecursively();
    };
    const auto removeWork = [&] {
        QFile::remove(modelPath);
        QFile::remove(workPath);
        QDir(folder + QStringLiteral("/conversion")).removeRecursively();
    };
    if (!dir.isValid() || !MergeRunWrite(modelPath, layout)) {
        progress.Close();
        removeAll();
        ShowError(QStringLiteral("Impossible d'ouvrir le fichier ") + QDir::toNativeSeparators(resultPath));
        return false;
    }

    try {
        // A Word 97-2003 model is merged once LibreOffice has made it a .docx.
        QByteArray docx = layout;
        if (oldWord) {
            if (!OfficeConverterAvailable()) {
                progress.Close();
                removeAll();
                ShowWarning(QStringLiteral(
                    "Ce modèle est au format Word 97-2003 (.doc) : il ne peut être fusionné qu'au format "
                    ".docx.\r\n"
                    "Installez LibreOffice sur cet ordinateur pour qu'il soit converti, ou ouvrez le modèle "
                    "dans "
                    "Word, enregistrez-le au format .docx et remplacez-le dans le gestionnaire de documents "
                    "personnalisés."));
                return false;
            }
            QString error;
            const QString converted = ConvertWithOffice(modelPath, QStringLiteral("docx"),
                                                        folder + QStringLiteral("/conversion"), &error);
            QFile file(converted);
            // Thrown rather than returned, so that the catch block below does the cleaning up and
            // shows the message.
            if (converted.isEmpty() || !file.open(QIODevice::ReadOnly))
                throw Exception(error.isEmpty() ? QStringLiteral("la conversion du modèle a échoué.")
                                                : error);
            docx = file.readAll();
        }
        if (!MergeRunWrite(workPath, docx)) {
            progress.Close();
            removeAll();
            ShowError(QStringLiteral("Impossible d'ouvrir le fichier ") +
                      QDir::toNativeSeparators(resultPath));
            return false;
        }

        progress.Step(0, count, QStringLiteral("Initialisation du traitement"), model->Libelle);
        // The placeholders in table order, then the window's own lines, then
        // the caller's.
        QStringList names = ChampsFusion();
        for (const QString &line : fields)
            names.append(MergeFieldName(line));
        if (extraValues)
            for (const QString &line : *extraValues)
                names.append(MergeFieldName(line));
        TWordMerge merge;
        QString error;
        if (!merge.Open(docx, names, &error))
            throw Exception(error);
        // Asked once before the loop; the flag tells FillPupilMergeFields whether the model uses
        // at least one of the three competence placeholders.
        const bool competences = merge.Uses(QStringLiteral("[CompetenceMaitrisee]")) ||
                                 merge.Uses(QStringLiteral("[CompetenceMaitriseePartiel]")) ||
                                 merge.Uses(QStringLiteral("[CompetenceNonMaitrisee]"));

        const std::vector<TMergeEntry> entries =
            OrderedMergePupils(*FEcole, pupilIds, model->Courrier, Clock::Today());
        if (entries.empty()) {
            progress.Close();
            removeAll();
            ShowInfo(QStringLiteral("Il n'y a aucune information à imprimer"));
            return false;
        }
        // The progress maximum now comes from the entries, as their number need not equal that of
        // the identifiers asked for.
        const int total = static_cast<int>(entries.size());
        for (int i = 0; i < total; ++i) {
            TEleve &pupil = *entries[i].Pupil;
            FillPupilMergeFields(fields, pupil, entries[i].SecondResponsable, competences);
            // The sum is a new list for each copy, so the extra lines never pile up in fields.
            merge.AddCopy(extraValues ? fields + *extraValues : fields);
            if (!progress.Step(i + 1, total, QStringLiteral("Traitement des élèves"),
                               CapitalizeName(pupil.NOM.toUpper() + QLatin1Char(' ') + pupil.PRENOM))) {
                // Cancelled: nothing shown, nothing logged, nothing left.
                progress.Close();
                removeAll();
                return false;
            }
        }
        const QByteArray result = merge.Finish(&error);
        if (result.isEmpty())
            throw Exception(error);
        // The window closes before delivery, so that it does not stand in front of a warning or
        // the print dialog.
        progress.Close();
        if (!MergeRunWrite(resultPath, result)) {
            removeAll();
            ShowError(QStringLiteral("Impossible d'ouvrir le fichier ") +
                      QDir::toNativeSeparators(resultPath));
            return false;
        }
        removeWork();

        bool delivered = false;
        if (openInWord) {
            delivered = MergeRunOpener() ? MergeRunOpener()(resultPath)
                                         : QDesktopServices::openUrl(QUrl::fromLocalFile(resultPath));
            // The folder is kept even on this failure, because the message tells the user where to
            // find the file.
            if (!delivered)
                ShowWarning(
                    QStringLiteral("Le document fusionné n'a pas pu être ouvert : aucune application "
                                   "de cet ordinateur n'ouvre les documents Word (.docx).\r\nIl se trouve "
                                   "dans le fichier ") +
                    QDir::toNativeSeparators(resultPath));
        } else {
            // The handler gets the merged .docx, not a PDF, and must be done with it on return,
            // since the folder is removed just after.
            if (MergeRunPrinter())
                delivered = MergeRunPrinter()(resultPath);
            else if (!OfficeConverterAvailable())
                ShowWarning(
                    QStringLiteral("L'impression directe des documents Word demande LibreOffice, qui "
                                   "n'est pas installé sur cet ordinateur.\r\nInstallez LibreOffice, ou "
                                   "ouvrez le document dans Word pour l'imprimer."));
            else {
                const QString pdf = ConvertWithOffice(resultPath, QStringLiteral("pdf"), folder, &error);
                if (pdf.isEmpty())
                    throw Exception(error);
                delivered = MergeRunPrintPdf(pdf, Owner);
            }
            // Printed (or not): nothing of the run stays behind.
            removeAll();
        }
        // Nothing is recorded for a document that was not delivered. All records of a run share
        // one time, and a pupil with two entries gets two records.
        if (delivered && model->TracePrint) {
            const TDateTime now = Clock::Now();
            for (const TMergeEntry &entry : entries)
                entry.Pupil->AjouteDocument(model->Libelle, 1, model->Id, now);
        }
        return delivered;
    } catch (const std::exception &e) {
        progress.Close();
        removeAll();
        // The program's own exceptions carry their text in Message(); for the others what() is
        // read as UTF-8.
        const auto *own = dynamic_cast<const Exception *>(&e);
        ShowError(MergeRunErrorText(own ? own->Message() : QString::fromUtf8(e.what())));
        return false;
    }
}
