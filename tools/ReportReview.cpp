/*
 * Runs a report template against a JSON data file and writes the resulting pages as text or as a
 * PDF. RunReportTool checks the arguments and reads the template, then ReadReviewData validates
 * the JSON and turns its nested record lists into a flat list of named datasets linked by parent
 * name. BindReviewData connects them to the report: callbacks refresh nested records and scope as
 * datasets start and advance, and value lookups read the current records. The callbacks share the
 * TReviewData, which must therefore outlive the report.
 */
#include "tools/ReportReview.h"

#include "platform/report/ReportEngine.h"
#include "platform/report/ReportTemplate.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QTextStream>

#include <cmath>

namespace {

const QString kUsage = QStringLiteral(
    "Usage : quio-report-tool <modèle.json> <données.json> [--pdf sortie.pdf | --dump]\n"
    "  --dump            écrit le modèle de pages en texte (par défaut)\n"
    "  --pdf sortie.pdf  écrit les pages dans un fichier PDF\n");

// Report texts use the decimal comma, whatever the machine's locale.
QString ReviewNumberText(double value)
{
    // Whole values print without decimals: 12.0 gives 12. Below 1e15 the conversion to qint64 is
    // exact; infinities and NaN fail the first test and take the general form.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    // Fifteen significant digits hide binary rounding: 0.30000000000000004 gives 0,3.
    return QString::number(value, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Checks the shape of the records and declares the datasets, but stores no records. The first
// failure ends the walk, since each caller returns as soon as it gets false, and its message stays
// in `error`.
struct ReviewReader
{
    QString fileName;
    TReviewData &data;
    QString error;

    // Returns false in every case, so a caller can record the message and give up in one
    // statement.
    bool Fail(const QString &where, const QString &why)
    {
        error = QStringLiteral("Le fichier de données « %1 » est incorrect : %2 %3.").arg(fileName, where, why);
        return false;
    }

    // Scalars become texts; a list of objects is a nested dataset.
    bool ReadRecord(const QJsonObject &record, const QString &where, TReviewDataset &owner)
    {
        for (auto it = record.begin(); it != record.end(); ++it) {
            const QJsonValue v = it.value();
            if (v.isArray()) {
                // Declared even when the list is empty, so the name is known as a dataset without
                // records.
                if (!DeclareDataset(it.key(), owner.name, owner.depth + 1, where))
                    return false;
                // `owner` stays valid while datasets are added below, because each one is held by
                // its own unique_ptr and does not move when the list grows.
                if (!ReadRecords(v.toArray(), where + QStringLiteral(" > ") + it.key(), *data.Find(it.key())))
                    return false;
            } else if (v.isObject()) {
                return Fail(where + QStringLiteral(" > ") + it.key(),
                            QStringLiteral(": un texte, un nombre, un booléen, null ou une liste d'enregistrements "
                                           "est attendu"));
            }
        }
        return true;
    }

    bool ReadRecords(const QJsonArray &records, const QString &where, TReviewDataset &dataset)
    {
        for (int i = 0; i < records.size(); ++i) {
            // Messages count from 1: the second pupil of the first class reads as `classes[1] >
            // pupils[2]`.
            const QString at = QStringLiteral("%1[%2]").arg(where).arg(i + 1);
            if (!records.at(i).isObject())
                return Fail(at, QStringLiteral(": un enregistrement (objet JSON) est attendu"));
            if (!ReadRecord(records.at(i).toObject(), at, dataset))
                return false;
        }
        return true;
    }

    // A nested dataset follows one parent: the same name under two parents
    // could not say whose current record it belongs to.
    bool DeclareDataset(const QString &name, const QString &parent, int depth, const QString &where)
    {
        // Each parent record holding the list comes through here, so the same name under the same
        // parent is normal. A dataset nested in one of its own name is refused, because the
        // parents differ.
        if (TReviewDataset *known = data.Find(name)) {
            if (known->parent == parent)
                return true;
            return Fail(where + QStringLiteral(" > ") + name,
                        QStringLiteral(": le jeu de données « %1 » est déjà défini ailleurs").arg(name));
        }
        // The records stay empty here: ReadReviewData fills those of top-level datasets, and
        // OnFirst those of nested ones. A parent is added before the datasets nested in it.
        auto dataset = std::make_unique<TReviewDataset>();
        dataset->name = name;
        dataset->parent = parent;
        dataset->depth = depth;
        data.datasets.push_back(std::move(dataset));
        return true;
    }
};

// Booleans become 1 and 0; null gives an empty text, and so do lists, objects and absent values.
QString ReviewScalarText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Double: return ReviewNumberText(v.toDouble());
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default: return QString();   // null
    }
}

// The records of a nested dataset under the current record of its parent.
QVector<QJsonObject> ReviewNestedRecords(const TReviewData &data, const TReviewDataset &dataset)
{
    QVector<QJsonObject> records;
    const TReviewDataset *parent = data.Find(dataset.parent);
    // RecNo serves as an index from 0, and -1 stands for a parent that is unknown or not yet bound
    // to the report.
    const int r = parent && parent->dataset ? parent->dataset->RecNo() : -1;
    if (!parent || !parent->started || r < 0 || r >= parent->records.size())
        return records;
    // A parent record without this list gives an empty array, hence no records.
    for (const QJsonValue &v : parent->records.at(r).value(dataset.name).toArray())
        records << v.toObject();
    return records;
}

// The current record of a dataset, or null when it has none in scope.
const QJsonObject *ReviewCurrentRecord(const TReviewDataset &dataset)
{
    // The pointer goes into `records`; for a nested dataset it holds only until OnFirst replaces
    // them.
    if (!dataset.started || !dataset.dataset)
        return nullptr;
    const int r = dataset.dataset->RecNo();
    return r >= 0 && r < dataset.records.size() ? &dataset.records.at(r) : nullptr;
}

// A moved dataset takes its nested datasets out of scope until they start again.
void ReviewStopChildren(TReviewData &data, const QString &parent)
{
    // With marks under pupils under classes, moving to the next class stops pupils and, through
    // the recursion, marks. Their fields then no longer answer lookups.
    for (const auto &d : data.datasets)
        if (d->parent == parent && d->started) {
            d->started = false;
            ReviewStopChildren(data, d->name);
        }
}

// One decimal, dropped when it is zero: 12.04 gives 12 and 12.5 stays 12.5. The decimal point is
// kept here, unlike in ReviewNumberText.
QString ReviewUnits(double v)
{
    return QString::number(v, 'f', 1).remove(QRegularExpression(QStringLiteral("\\.0$")));
}

QString ReviewRectText(const QRectF &r)
{
    return QStringLiteral("x=%1 y=%2 l=%3 h=%4")
        .arg(ReviewUnits(r.x()), ReviewUnits(r.y()), ReviewUnits(r.width()), ReviewUnits(r.height()));
}

// The first flag that matches wins, so centre comes before right and justified. With no flag
// tested here set, the result is left and top.
QString ReviewAlignText(Qt::Alignment a)
{
    QString h = a & Qt::AlignHCenter ? QStringLiteral("centre")
                : a & Qt::AlignRight ? QStringLiteral("droite")
                : a & Qt::AlignJustify ? QStringLiteral("justifié")
                                       : QStringLiteral("gauche");
    QString v = a & Qt::AlignVCenter ? QStringLiteral("milieu")
                : a & Qt::AlignBottom ? QStringLiteral("bas")
                                      : QStringLiteral("haut");
    return h + QLatin1Char('/') + v;
}

QString ReviewFontText(const QFont &f)
{
    QString text = QStringLiteral("%1 %2").arg(f.family(), ReviewUnits(f.pointSizeF()));
    if (f.bold())
        text += QStringLiteral(" gras");
    if (f.italic())
        text += QStringLiteral(" italique");
    if (f.underline())
        text += QStringLiteral(" souligné");
    return text;
}

// Kind and geometry come first. Other attributes appear only when they matter: black text gets no
// colour, a frame no pen when its width is 0 and no fill when that colour is invalid.
QString ReviewItemText(const TPageItem &item)
{
    QString line;
    const QString colour = item.colour.name();
    switch (item.kind) {
    case TPageItemKind::Text:
        line = QStringLiteral("texte %1 %2 %3").arg(ReviewRectText(item.rect), ReviewFontText(item.font),
                                                    ReviewAlignText(item.alignment));
        if (item.colour != Qt::black)
            line += QLatin1Char(' ') + colour;
        // Formatted apart from the rest, so a `%1` inside the report's text is not taken for a
        // placeholder.
        line += QStringLiteral(" « %1 »").arg(item.text);
        break;
    case TPageItemKind::Picture:
        line = QStringLiteral("image %1 %2x%3 px")
                   .arg(ReviewRectText(item.rect))
                   .arg(item.image.width())
                   .arg(item.image.height());
        break;
    case TPageItemKind::Line:
        line = QStringLiteral("ligne (%1;%2)-(%3;%4) trait %5 %6")
                   .arg(ReviewUnits(item.line.x1()), ReviewUnits(item.line.y1()), ReviewUnits(item.line.x2()),
                        ReviewUnits(item.line.y2()), ReviewUnits(item.penWidth), colour);
        break;
    case TPageItemKind::Rect:
        line = QStringLiteral("cadre %1").arg(ReviewRectText(item.rect));
        if (item.penWidth > 0)
            line += QStringLiteral(" trait %1 %2").arg(ReviewUnits(item.penWidth), colour);
        if (item.fill.isValid())
            line += QStringLiteral(" fond %1").arg(item.fill.name());
        break;
    case TPageItemKind::Barcode:
        // The data is substituted last, so that no later arg call can replace a `%1` inside it.
        line = QStringLiteral("code-barres %1 %2 rotation %3 « %4 »")
                   .arg(ReviewRectText(item.rect), item.barcode.symbology)
                   .arg(item.barcode.rotation)
                   .arg(item.barcode.data);
        break;
    }
    if (!item.viewName.isEmpty())
        line += QStringLiteral(" [%1]").arg(item.viewName);
    return line;
}

} // namespace

// Names are unique across all levels, because DeclareDataset refuses a second parent, so the first
// match is the only one. The dataset returned can be changed even through a const TReviewData.
TReviewDataset *TReviewData::Find(const QString &name) const
{
    for (const auto &d : datasets)
        if (d->name == name)
            return d.get();
    return nullptr;
}

// Expects an empty `data`, as nothing is cleared here. On failure it may already hold the title,
// variables and datasets read so far, and `error`, which may be null, gets the message.
bool ReadReviewData(const QByteArray &json, const QString &fileName, TReviewData &data, QString *error)
{
    ReviewReader reader{fileName, data, {}};
    // The parameter is there so that a call to reader.Fail can be its argument and set the message
    // first; the value itself is not used.
    auto fail = [&](bool) {
        if (error)
            *error = reader.error;
        return false;
    };
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
    if (parse.error != QJsonParseError::NoError)
        return fail(reader.Fail(QStringLiteral("JSON incorrect à la position"),
                                QStringLiteral("%1 (%2)").arg(parse.offset).arg(parse.errorString())));
    if (!document.isObject())
        return fail(reader.Fail(QStringLiteral("le document"), QStringLiteral("doit être un objet JSON")));
    const QJsonObject root = document.object();
    // Refusing unknown keys makes a misspelt `dataset` an error instead of silently ignored data.
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != QLatin1String("title") && it.key() != QLatin1String("variables") &&
            it.key() != QLatin1String("datasets"))
            return fail(reader.Fail(QStringLiteral("la clé « %1 »").arg(it.key()),
                                    QStringLiteral("est inconnue (clés permises : title, variables, datasets)")));
    const QJsonValue title = root.value(QStringLiteral("title"));
    // An absent title is allowed and reads as empty, which leaves the report's own title alone. An
    // explicit null is refused.
    if (!title.isUndefined() && !title.isString())
        return fail(reader.Fail(QStringLiteral("« title »"), QStringLiteral("doit être un texte")));
    data.title = title.toString();

    const QJsonValue variables = root.value(QStringLiteral("variables"));
    if (!variables.isUndefined() && !variables.isObject())
        return fail(reader.Fail(QStringLiteral("« variables »"), QStringLiteral("doit être un objet nom → valeur")));
    const QJsonObject vars = variables.toObject();
    for (auto it = vars.begin(); it != vars.end(); ++it) {
        if (it.value().isArray() || it.value().isObject())
            return fail(reader.Fail(QStringLiteral("la variable « %1 »").arg(it.key()),
                                    QStringLiteral("doit être un texte, un nombre, un booléen ou null")));
        data.variables.insert(it.key(), ReviewScalarText(it.value()));
    }

    const QJsonValue datasets = root.value(QStringLiteral("datasets"));
    if (!datasets.isUndefined() && !datasets.isObject())
        return fail(reader.Fail(QStringLiteral("« datasets »"),
                                QStringLiteral("doit être un objet nom → liste d'enregistrements")));
    const QJsonObject sets = datasets.toObject();
    // QJsonObject iterates in key order, not in the order of the file. The resulting list order
    // settles ties between equally deep datasets in BindReviewData.
    for (auto it = sets.begin(); it != sets.end(); ++it) {
        if (!it.value().isArray())
            return fail(reader.Fail(QStringLiteral("le jeu de données « %1 »").arg(it.key()),
                                    QStringLiteral("doit être une liste d'enregistrements")));
        // An empty parent name and depth 0 mark a top-level dataset.
        if (!reader.DeclareDataset(it.key(), QString(), 0, QStringLiteral("datasets")))
            return fail(false);
        TReviewDataset &dataset = *data.Find(it.key());
        if (!reader.ReadRecords(it.value().toArray(), it.key(), dataset))
            return fail(false);
        // Copied only once the whole tree has passed the checks. Nested lists stay inside these
        // records until ReviewNestedRecords takes them out.
        for (const QJsonValue &v : it.value().toArray())
            dataset.records << v.toObject();
    }
    return true;
}

// The callbacks keep a reference to `data` and raw pointers to its datasets, so neither may go
// away while the report can still call them.
void BindReviewData(TReport &report, TReviewData &data)
{
    if (!data.title.isEmpty())
        report.SetTitle(data.title);
    for (const auto &owned : data.datasets) {
        TReviewDataset *d = owned.get();
        TReportUserDataset &dataset = report.AddDataset(d->name);
        d->dataset = &dataset;
        // The count of a nested dataset depends on its parent's current record, so it stays 0
        // until OnFirst.
        dataset.SetRecordCount(d->parent.isEmpty() ? int(d->records.size()) : 0);
        dataset.OnFirst = [&data, d] {
            // Has to come before the count is set. If the first pupil has 3 marks and the second
            // has 1, the count becomes 3, then 1.
            if (!d->parent.isEmpty())
                d->records = ReviewNestedRecords(data, *d);
            d->dataset->SetRecordCount(int(d->records.size()));
            d->started = true;
            ReviewStopChildren(data, d->name);
        };
        // The dataset itself stays started, but its nested records belonged to the record just
        // left.
        dataset.OnNext = [&data, d] { ReviewStopChildren(data, d->name); };
    }
    // Looks for `dataset.field` first, then a field of a started dataset, then a variable. A name
    // found nowhere leaves `value` as it came.
    report.OnGetValue = [&data](const QString &name, TReportValue &value) {
        const int dot = name.indexOf(QLatin1Char('.'));
        // Split at the first dot: `pupils.name` asks for `name` in pupils. If the prefix is no
        // dataset, the whole name goes on to the searches below, so a variable may contain a dot.
        if (dot > 0) {
            if (const TReviewDataset *d = data.Find(name.left(dot))) {
                const QJsonObject *record = ReviewCurrentRecord(*d);
                const QString field = name.mid(dot + 1);
                // A known dataset settles the name: without a current record or such a field the
                // value is cleared, not sought elsewhere.
                if (record && record->contains(field))
                    value.Set(ReviewScalarText(record->value(field)));
                else
                    value.Clear();
                return;
            }
        }
        // Innermost dataset first: a detail's field hides its master's.
        const TReviewDataset *best = nullptr;
        // A `name` in pupils at depth 1 hides the one in classes at depth 0; at equal depth the
        // earlier dataset is kept. Lists are passed over, as they are nested datasets and not
        // values.
        for (const auto &d : data.datasets) {
            const QJsonObject *record = ReviewCurrentRecord(*d);
            if (record && record->contains(name) && !record->value(name).isArray() &&
                (!best || d->depth > best->depth))
                best = d.get();
        }
        if (best) {
            value.Set(ReviewScalarText(ReviewCurrentRecord(*best)->value(name)));
            return;
        }
        // Variables come last, so a current record's field of the same name hides them.
        if (data.variables.contains(name))
            value.Set(data.variables.value(name));
    };
}

// Items are written in the order the page holds them, under a heading such as `Page 1/3`.
QString DumpReportPages(const TReportDocument &document)
{
    QString text;
    QTextStream out(&text);
    const auto &pages = document.Pages();
    out << QStringLiteral("Document « %1 » : %2 page(s)\n").arg(document.JobTitle()).arg(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        const TReportPage &page = pages[i];
        out << QStringLiteral("Page %1/%2 : %3 %4, %5 x %6 unités\n")
                   .arg(i + 1)
                   .arg(pages.size())
                   .arg(page.pageSize.name(),
                        page.orientation == QPageLayout::Landscape ? QStringLiteral("paysage")
                                                                   : QStringLiteral("portrait"),
                        ReviewUnits(page.size.width()), ReviewUnits(page.size.height()));
        for (const TPageItem &item : page.items)
            out << QStringLiteral("  ") << ReviewItemText(item) << '\n';
    }
    return text;
}

// Returns 0 on success or help, 1 when reading, preparing or exporting fails, and 2 for a wrong
// command line, which also prints the usage to `err`.
int RunReportTool(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList files;
    QString pdf;
    bool dump = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // Arguments are taken from left to right: help answers at once whatever follows, but an
        // error before it returns first.
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out << kUsage;
            return 0;
        }
        if (a == QLatin1String("--dump")) {
            dump = true;
        } else if (a == QLatin1String("--pdf")) {
            // An option is not accepted as the file name, so `--pdf --dump` reports a missing
            // name.
            if (i + 1 >= arguments.size() || arguments.at(i + 1).startsWith(QLatin1String("--"))) {
                err << QStringLiteral("L'option --pdf demande le nom du fichier PDF à écrire.\n") << kUsage;
                return 2;
            }
            pdf = arguments.at(++i);
        } else if (a.startsWith(QLatin1String("--"))) {
            err << QStringLiteral("Option inconnue : « %1 ».\n").arg(a) << kUsage;
            return 2;
        } else {
            // An argument with a single dash, other than -h, also counts as a file name.
            files << a;
        }
    }
    if (files.size() != 2) {
        err << QStringLiteral("Il faut un modèle et un fichier de données.\n") << kUsage;
        return 2;
    }
    // The dump is the default without either option, so the flag serves only to detect this
    // conflict.
    if (dump && !pdf.isEmpty()) {
        err << QStringLiteral("Choisissez --pdf ou --dump, pas les deux.\n") << kUsage;
        return 2;
    }

    TReportTemplate reportTemplate;
    QString error;
    if (!ReadReportTemplateFile(files.at(0), reportTemplate, &error)) {
        err << error << '\n';
        return 1;
    }
    QFile dataFile(files.at(1));
    if (!dataFile.open(QIODevice::ReadOnly)) {
        err << QStringLiteral("Le fichier de données « %1 » ne peut pas être ouvert : %2.\n")
                   .arg(files.at(1), dataFile.errorString());
        return 1;
    }
    // Declared before the report so that it is destroyed after it, as the bound callbacks require.
    TReviewData data;
    if (!ReadReviewData(dataFile.readAll(), QFileInfo(files.at(1)).fileName(), data, &error)) {
        err << error << '\n';
        return 1;
    }

    TReport report;
    report.SetTemplate(std::move(reportTemplate));
    // Binding precedes Prepare, because the record counts and values come from what it sets up.
    BindReviewData(report, data);
    if (!report.Prepare()) {
        err << report.ErrorText() << '\n';
        return 1;
    }
    if (!pdf.isEmpty()) {
        if (!report.ExportPdf(pdf)) {
            err << report.ErrorText() << '\n';
            return 1;
        }
        out << QStringLiteral("%1 page(s) écrite(s) dans « %2 ».\n").arg(report.Pages().size()).arg(pdf);
        return 0;
    }
    out << DumpReportPages(report);
    return 0;
}
