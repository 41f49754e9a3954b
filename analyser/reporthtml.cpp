/*
 * Writes the report model as JSON and wraps it, with the styles, scripts and licence, into a
 * single HTML page. reportJson() drives a small streaming writer that places the commas itself but
 * leaves nesting to its caller, so each open() needs its matching close(). reportHtml() puts that
 * JSON in a data element ahead of the scripts. Text is escaped according to where it lands: JSON
 * string, HTML title, or style and script body.
 */
#include "reporthtml.h"

#include "reportassets.h"

#include <cstdio>

namespace {

// JSON written straight into one buffer: a long run has hundreds of thousands of values.
class JsonOut {
public:
    QByteArray out;

    // Works on UTF-8 bytes. Those of multi-byte characters are 0x80 or above and pass through
    // unchanged, which is why the control character test uses the unsigned value.
    void string(const QString &text)
    {
        separate();
        out += '"';
        for (const char c : text.toUtf8()) {
            const auto b = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out += '\\';
                out += c;
            } else if (c == '\n') {
                out += "\\n";
            } else if (b < 0x20 || c == '<' || c == '>' || c == '&') {
                // '<' and the like escaped too: the data sits inside a <script> element.
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04X", b);
                out += escaped;
            } else {
                out += c;
            }
        }
        out += '"';
        needComma = true;
    }
    void number(qint64 v) { raw(QByteArray::number(v)); }
    // Ten significant digits, without trailing zeros: 1234.5 is written as 1234.5 and 2.0 as 2.
    void number(double v) { raw(QByteArray::number(v, 'g', 10)); }
    void boolean(bool v) { raw(v ? "true" : "false"); }
    // The name is written unescaped, so it must hold no quote, backslash or control character. No
    // comma is pending afterwards, so the value follows the colon directly.
    void key(const char *name)
    {
        separate();
        out += '"';
        out += name;
        out += "\":";
    }
    void open(char c)
    {
        separate();
        out += c;
    }
    // A closed object or array is a finished value, so whatever comes next at the outer level gets
    // a comma.
    void close(char c)
    {
        out += c;
        needComma = true;
    }
    // `each` must write exactly one JSON value per item; a composite one has to be opened and
    // closed inside it. An empty list gives [].
    template <typename List, typename Fn> void array(const char *name, const List &list, Fn each)
    {
        key(name);
        open('[');
        for (const auto &item : list)
            each(item);
        close(']');
    }

private:
    // Called before every value, key and opening bracket. Clearing the flag keeps a comma away
    // from the first item after a bracket: two numbers in an array go out as [1,2].
    void separate()
    {
        if (needComma)
            out += ',';
        needComma = false;
    }
    void raw(const QByteArray &text)
    {
        separate();
        out += text;
        needComma = true;
    }
    bool needComma = false;
};

void histogram(JsonOut *j, const char *name, const Histogram &h)
{
    j->key(name);
    j->open('{');
    j->key("lowMs");
    j->number(h.lowMs);
    j->key("binMs");
    j->number(h.binMs);
    // The cast chooses an overload: a plain int converts equally well to qint64 and double, and
    // the call would be ambiguous.
    j->array("counts", h.counts, [j](int c) { j->number(qint64(c)); });
    j->close('}');
}

QString lineText(const LineSettings &l)
{
    // For example "19200 baud, 8O1" for 8 data bits, parity 'O' and 1 stop bit.
    return QStringLiteral("%1 baud, %2%3%4").arg(l.baud).arg(l.dataBits).arg(QLatin1Char(l.parity)).arg(l.stopBits);
}

QByteArray htmlEscaped(const QString &text) { return text.toHtmlEscaped().toUtf8(); }

// A text placed inside a <style> or <script> element must not end it early.
QByteArray inert(QByteArray text)
{
    // In a JavaScript string "<\/" means the same as "</", so a literal holding a closing tag
    // keeps its value.
    return text.replace("</", "<\\/");
}

} // namespace

QByteArray reportJson(const ReportModel &m)
{
    const ReportSource &s = m.source;
    JsonOut j;
    j.open('{');
    j.key("input");
    j.open('{');
    j.key("name"); j.string(s.inputName);
    j.key("kind"); j.string(s.inputKind);
    j.key("start"); j.string(s.startTime);
    j.key("spanUs"); j.number(m.spanUs);
    j.key("line"); j.string(lineText(s.line));
    j.key("lineFrom"); j.string(s.lineFrom);
    j.key("charUs"); j.number(s.line.charUs());
    j.close('}');
    j.array("figures", s.figures, [&j](const QString &t) { j.string(t); });
    j.array("skipped", s.skipped, [&j](const QString &t) { j.string(t); });
    j.array("notes", s.notes, [&j](const QString &t) { j.string(t); });
    j.key("faults"); j.number(qint64(m.faults));
    j.key("exchanges");
    j.open('{');
    const auto &xs = m.exchanges;
    // Exchanges go out as columns, one array per field, so index i must mean the same exchange in
    // each. Every array therefore runs over the whole list, with none left out for lack of a
    // reply.
    j.array("t0", xs, [&j](const ReportExchange &x) { j.number(x.in.sendStartUs); });
    j.array("t1", xs, [&j](const ReportExchange &x) { j.number(x.in.sendEndUs); });
    j.array("r0", xs, [&j](const ReportExchange &x) { j.number(x.in.replyStartUs); });
    j.array("r1", xs, [&j](const ReportExchange &x) { j.number(x.in.replyEndUs); });
    j.array("outcome", xs, [&j](const ReportExchange &x) { j.number(qint64(x.in.outcome)); });
    j.array("event", xs, [&j](const ReportExchange &x) { j.number(qint64(x.in.event)); });
    j.array("link", xs, [&j](const ReportExchange &x) { j.number(qint64(x.in.link)); });
    j.array("label", xs, [&j](const ReportExchange &x) { j.string(x.label); });
    j.array("request", xs, [&j](const ReportExchange &x) { j.string(x.requestText); });
    j.array("reply", xs, [&j](const ReportExchange &x) { j.string(x.replyText); });
    j.close('}');
    // The outcome and event columns hold bare enum numbers. These two lists supply the names, and
    // their order has to follow the enums for a number to serve as an index; a new enum value
    // needs an entry here as well.
    const QVector<ReplyOutcome> outcomes{ReplyOutcome::Good, ReplyOutcome::Bad, ReplyOutcome::None};
    j.array("outcomes", outcomes, [&j](ReplyOutcome o) { j.string(replyOutcomeName(o)); });
    const QVector<ExchangeEvent> events{ExchangeEvent::None, ExchangeEvent::Retry, ExchangeEvent::GiveUp,
                                        ExchangeEvent::Attach, ExchangeEvent::Reattach};
    j.array("events", events, [&j](ExchangeEvent e) { j.string(exchangeEventName(e)); });
    histogram(&j, "roundTrip", m.roundTrip);
    histogram(&j, "turnaround", m.turnaround);
    // Per link, in the order of "links".
    j.array("links", s.links, [&j](const QString &name) { j.string(name); });
    j.array("cycles", m.cycles, [&j](const ReportModel::LinkCycles &c) {
        j.open('{');
        j.array("t", c.startUs, [&j](qint64 t) { j.number(t); });
        j.array("ms", c.ms, [&j](double ms) { j.number(ms); });
        j.close('}');
    });
    j.key("lineUse");
    j.open('{');
    j.key("binUs"); j.number(m.useBinUs);
    // An array of arrays: shares {0.5, 0.2} and {0.1, 0.3} become [[0.5,0.2],[0.1,0.3]].
    j.array("share", m.lineUse, [&j](const QVector<double> &shares) {
        j.open('[');
        for (double share : shares)
            j.number(share);
        j.close(']');
    });
    j.close('}');
    j.array("series", s.series, [&j](const ReportSeries &series) {
        j.open('{');
        j.key("name"); j.string(series.name);
        j.key("bit"); j.boolean(series.bit);
        j.array("t", series.timesUs, [&j](qint64 t) { j.number(t); });
        j.array("v", series.values, [&j](int v) { j.number(qint64(v)); });
        j.close('}');
    });
    j.close('}');
    return j.out;
}

QByteArray reportHtml(const ReportModel &m)
{
    QByteArray html;
    html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            // Nothing may be fetched: the page opens on a laptop with no network.
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
            "script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>snpx report: ";
    html += htmlEscaped(m.source.inputName);
    html += "</title>\n<style>\n";
    html += inert(reportAsset(ReportAsset::ChartStyle));
    html += "\n</style>\n<style>\n";
    html += inert(reportAsset(ReportAsset::PageStyle));
    html += "\n</style>\n</head>\n<body>\n<noscript>This report needs JavaScript.</noscript>\n"
            "<script type=\"application/json\" id=\"report-data\">";
    // Goes in without inert(), as the writer has already turned each '<' in its strings into an
    // escape.
    html += reportJson(m);
    html += "</script>\n<!-- The charts are drawn by uPlot, under this licence:\n";
    html += reportAsset(ReportAsset::ChartLicence).replace("--", "- -");
    html += "-->\n<script>\n";
    // Inline scripts run in document order, so the charting library has to come before the page
    // script, and the data element before both.
    html += inert(reportAsset(ReportAsset::ChartScript));
    html += "\n</script>\n<script>\n";
    html += inert(reportAsset(ReportAsset::PageScript));
    html += "\n</script>\n</body>\n</html>\n";
    return html;
}
